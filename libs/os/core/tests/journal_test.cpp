#include "os/core/Journal.h"

#include "os/core/Debugger.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int skipCode = 77;

void writeFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

// In a child with a mount namespace of its own, a journal socket where journald's would be (on a
// private /run), so the library's real sending path is what is tested, on any machine.
bool ownJournalPlace()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        writeFile("/proc/self/setgroups", "deny");
        writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/run", "tmpfs", 0, nullptr) == 0 && ::mkdir("/run/systemd", 0755) == 0 &&
           ::mkdir("/run/systemd/journal", 0755) == 0;
}

// Runs `body` in such a child; its standard output comes back through a pipe. skipCode when the
// machine allows no namespace.
std::pair<int, std::string> inChild(int (*body)())
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::_exit(ownJournalPlace() ? body() : skipCode);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

int sendToOwnJournal()
{
    const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "/run/systemd/journal/socket");
    if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return 2;
    errno = 0;
    os::writeToJournal(os::JournalPriority::error, "DFUDevice: Unsupported wTransferSize (4096)\n");
    if (errno != 0)
        return 3;
    char datagram[4096];
    const ssize_t n = ::recv(sock, datagram, sizeof datagram, MSG_DONTWAIT);
    if (n <= 0)
        return 4;
    std::fwrite(datagram, 1, static_cast<std::size_t>(n), stdout);
    std::fflush(stdout);
    return 0;
}

TEST(Journal, LineReachesTheJournalWithPriorityAndProgramName)
{
    auto [code, datagram] = inChild(&sendToOwnJournal);
    if (code == skipCode)
        GTEST_SKIP() << "no mount namespace allowed here";
    ASSERT_EQ(code, 0);
    // The journal's native protocol: one FIELD=value a line.
    EXPECT_NE(datagram.find("PRIORITY=3\n"), std::string::npos) << datagram;
    EXPECT_NE(datagram.find("SYSLOG_IDENTIFIER=" + std::string(program_invocation_short_name) + "\n"),
              std::string::npos)
        << datagram;
    EXPECT_NE(datagram.find("MESSAGE=DFUDevice: Unsupported wTransferSize (4096)\n"), std::string::npos)
        << datagram;
}

int sendWithoutJournal()
{
    errno = 0;
    os::writeToJournal(os::JournalPriority::critical, "nobody hears this");
    std::string long_(100000, 'x');
    os::writeToJournal(os::JournalPriority::debug, long_);
    return errno == 0 ? 0 : 3;
}

TEST(Journal, WithoutAJournalALineGoesNowhereQuietly)
{
    // The private /run holds no journal socket.
    auto [code, out] = inChild(&sendWithoutJournal);
    if (code == skipCode)
        GTEST_SKIP() << "no mount namespace allowed here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "");
}

TEST(Journal, StandInTakesEveryLineWithoutItsLineEnd)
{
    std::vector<std::string> lines;
    {
        os::ScopedJournalStandIn standIn(
            [](void* self, os::JournalPriority p, std::string_view text) {
                static_cast<std::vector<std::string>*>(self)->push_back(std::to_string(static_cast<int>(p)) +
                                                                        " " + std::string(text));
            },
            &lines);
        os::writeToJournal(os::JournalPriority::warning, "one\n");
        os::writeToJournal(os::JournalPriority::info, "two\nlines");
        os::writeToJournal(os::JournalPriority::debug, "");
        os::ScopedDebuggerStandIn noDebugger(false);
        os::outputDebugString(std::string_view("debugger channel\n"));
        os::outputDebugString(std::u16string_view(u"wide \u00E9"), os::JournalPriority::error);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"4 one", "6 two\nlines", "7 ", "7 debugger channel",
                                               "3 wide \u00E9"}));
}

}  // namespace
