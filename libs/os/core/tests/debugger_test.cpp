#include "os/core/Debugger.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs `body` in a child whose parent (this process) is its tracer when `traced`; the child's
// standard error goes to a pipe. Answers the child's exit code and what it wrote there.
std::pair<int, std::string> inChild(bool traced, int (*body)())
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(99);
        ::_exit(body());  // no exit handlers: a leak checker cannot run under a tracer
    }
    ::close(fds[1]);
    std::string err;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        err.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

int writeAndAnswer()
{
    os::outputDebugString(std::string_view("narrow "));
    os::outputDebugString(std::u16string_view(u"wide \u00E9\n"));
    return os::isDebuggerPresent() ? 1 : 0;
}

TEST(Debugger, UntracedProcessHasNoDebuggerOutputOrTrap)
{
    auto [code, err] = inChild(false, [] {
        int present = writeAndAnswer();
        os::debugBreak();  // must not kill a process that nobody traces
        return present + 10;
    });
    EXPECT_EQ(code, 10);
    EXPECT_EQ(err, "");
}

TEST(Debugger, TracedProcessSeesItsDebuggerAndWritesToIt)
{
    auto [code, err] = inChild(true, &writeAndAnswer);
    if (code == 99)
        GTEST_SKIP() << "tracing is not permitted here";
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "narrow wide \xC3\xA9\n");
}

TEST(Debugger, StandInCapturesOutputAndCountsBreaks)
{
    std::vector<std::string> out;
    auto sink = [](void* self, std::string_view s) {
        static_cast<std::vector<std::string>*>(self)->emplace_back(s);
    };
    {
        os::ScopedDebuggerStandIn attached(true, sink, &out);
        EXPECT_TRUE(os::isDebuggerPresent());
        os::outputDebugString(std::string_view("a"));
        os::outputDebugString(std::u16string_view(u"b\xDC00\u20AC"));
        os::debugBreak();
        os::debugBreak();
        EXPECT_EQ(attached.breaks(), 2u);
    }
    {
        os::ScopedDebuggerStandIn detached(false, sink, &out);
        EXPECT_FALSE(os::isDebuggerPresent());
        os::outputDebugString(std::string_view("lost"));
        os::debugBreak();
        EXPECT_EQ(detached.breaks(), 0u);
    }
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b\xE2\x82\xAC"}));
}

}  // namespace
