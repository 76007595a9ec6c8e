// `zenity --file-selection` as the chooser where no portal answers: its choice comes on standard
// output, its verdict as the exit status (0 chosen, 1 cancelled).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Globs.h"
#include "ModalLoop.h"
#include "os/dialog/FileChooser.h"

extern char** environ;

namespace os::dialog {
namespace {

constexpr std::size_t stderrKept = 4096;

std::vector<std::string> zenityArguments(const std::string& program, const FileChooserRequest& request)
{
    std::vector<std::string> args{program, "--file-selection"};
    if (!request.title.empty())
        args.push_back("--title=" + request.title);
    if (request.kind == ChooserKind::save)
        args.push_back("--save");
    if (request.kind == ChooserKind::folder)
        args.push_back("--directory");
    // A trailing '/' makes zenity open the folder rather than preselect a file of that name.
    if (!request.initialFile.empty() && request.kind != ChooserKind::folder)
        args.push_back("--filename=" + request.initialFile);
    else if (!request.initialFolder.empty())
        args.push_back("--filename=" + request.initialFolder +
                       (request.initialFolder.back() == '/' ? "" : "/"));
    if (request.kind != ChooserKind::folder) {
        // zenity shows its first filter first, so the selected one leads.
        std::vector<const FileFilter*> order;
        const int selected = request.selectedFilter;
        if (selected >= 0 && static_cast<std::size_t>(selected) < request.filters.size())
            order.push_back(&request.filters[selected]);
        for (std::size_t i = 0; i < request.filters.size(); ++i) {
            if (static_cast<int>(i) != selected)
                order.push_back(&request.filters[i]);
        }
        for (const FileFilter* f : order) {
            std::string arg = "--file-filter=" + f->description + " |";
            for (const std::string& glob : globsOf(f->pattern))
                arg += " " + glob;
            args.push_back(std::move(arg));
        }
    }
    return args;
}

struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe()
    {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
    }
};

class ZenityFileChooser final : public FileChooser {
public:
    explicit ZenityFileChooser(std::string program) : program_(std::move(program)) {}

    FileChooserAnswer run(const FileChooserRequest& request) override
    {
        FileChooserAnswer answer;
        answer.outcome = Outcome::unavailable;
        Pipe out, err;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            answer.reason = std::string("cannot start zenity: ") + std::strerror(errno);
            return answer;
        }
        out.read = fds[0];
        out.write = fds[1];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            answer.reason = std::string("cannot start zenity: ") + std::strerror(errno);
            return answer;
        }
        err.read = fds[0];
        err.write = fds[1];

        std::vector<std::string> args = zenityArguments(program_, request);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out.write, 1);
        posix_spawn_file_actions_adddup2(&actions, err.write, 2);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out.write);
        out.write = -1;
        ::close(err.write);
        err.write = -1;
        if (spawned != 0) {
            answer.reason = "cannot start " + program_ + ": " + std::strerror(spawned);
            return answer;
        }

        std::string chosen, messages;
        bool outOpen = true, errOpen = true;
        int status = 0;
        bool reaped = false;
        auto drain = [](int fd, std::string& into, bool& open, std::size_t keep) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, static_cast<std::size_t>(n));
                if (into.size() > keep)
                    into.erase(0, into.size() - keep);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                open = false;
            }
        };
        auto reap = [&] {
            if (!reaped && !outOpen && !errOpen && ::waitpid(pid, &status, WNOHANG) == pid)
                reaped = true;
        };
        ModalLoop loop(reap, 50);
        int outWatch = 0, errWatch = 0;
        // A stream at its end stays readable: its watch ends there.
        outWatch = loop.watch(out.read, POLLIN, [&](short) {
            drain(out.read, chosen, outOpen, 64 * 1024);
            if (!outOpen)
                loop.unwatch(outWatch);
            reap();
            if (reaped)
                loop.wake();
        });
        errWatch = loop.watch(err.read, POLLIN, [&](short) {
            drain(err.read, messages, errOpen, stderrKept);
            if (!errOpen)
                loop.unwatch(errWatch);
            reap();
            if (reaped)
                loop.wake();
        });
        const bool watched = outWatch != 0 && errWatch != 0;
        const ModalLoop::End end = watched ? loop.run([&] { return reaped; }) : ModalLoop::End::failed;
        if (!reaped) {
            // Quitting, or the loop could not wait: the dialog goes with the request.
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
            answer.outcome = Outcome::cancelled;
            if (end == ModalLoop::End::quit)
                msg::postQuitMessage(loop.quitCode());
            return answer;
        }

        if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
            answer.outcome = Outcome::cancelled;
            return answer;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            while (!messages.empty() && (messages.back() == '\n' || messages.back() == ' '))
                messages.pop_back();
            answer.reason = "zenity failed (" +
                            (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                               : "signal " + std::to_string(WTERMSIG(status))) +
                            ")" + (messages.empty() ? "" : ": " + messages.substr(messages.rfind('\n') + 1));
            return answer;
        }
        if (!chosen.empty() && chosen.back() == '\n')
            chosen.pop_back();
        if (chosen.empty() || chosen.front() != '/') {
            answer.outcome = Outcome::failed;
            answer.reason = "zenity answered no absolute path";
            return answer;
        }
        answer.outcome = Outcome::confirmed;
        answer.path = std::move(chosen);
        return answer;
    }

private:
    std::string program_;
};

}  // namespace

std::unique_ptr<FileChooser> makeZenityFileChooser(std::string program)
{
    return std::make_unique<ZenityFileChooser>(std::move(program));
}

}  // namespace os::dialog
