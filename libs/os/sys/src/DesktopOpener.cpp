#include "os/sys/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace os::sys {

bool openWithDesktop(std::string_view target)
{
    // The shell puts the opener in the background and ends at once: the opener, which may run as
    // long as the browser it starts, is nobody's child to wait for, and never a zombie of ours.
    static const char script[] = "command -v xdg-open >/dev/null 2>&1 || exit 127\n"
                                 "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &\n";
    std::string argument(target);
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    char name[] = "sh";
    char* argv[] = {sh, dashC, const_cast<char*>(script), name, argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, sh, nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace os::sys
