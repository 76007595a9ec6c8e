#include "vt/gp/Assertion.h"

#include "os/core/Debugger.h"
#include "os/core/Process.h"
#include "os/core/Thread.h"
#include "vt/gp/Alert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace VT::GP {
namespace {

std::atomic<bool> g_throw{false};
std::atomic<Assertion::Hook> g_preHook{nullptr};
std::atomic<Assertion::Hook> g_postHook{nullptr};
// 1 while no report is under way; each report takes it one lower.
std::atomic<std::int32_t> g_reentry{1};
// The thread showing the report, 0 when none.
std::atomic<std::uint32_t> g_reporter{0};

// A text of 1024 bytes or more, or one outside ASCII, is not trusted to be shown.
const char* examined(const char* s)
{
    if (!s || !*s)
        return s;
    std::size_t n = ::strnlen(s, 1024);
    if (n >= 1024)
        return nullptr;
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return nullptr;
    return s;
}

// Flushes what the process has buffered and ends it at once: no exit handlers or static
// destructors run in the middle of the failing call.
[[noreturn]] void endProcess()
{
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    os::exitProcess(1);
}

// Another thread is reporting and will end the process; this one stays here.
[[noreturn]] void halt()
{
    for (;;) {
        os::debugBreak();
        os::waitForSignal();
    }
}

}  // namespace

namespace Assertion {

exception::exception(const char* file_, std::int32_t line_, const char* text_) noexcept
    : file(file_),
      line(line_),
      text(text_)
{
    const char* f = file ? file : "(null)";
    if (text)
        std::snprintf(what_, sizeof what_, "Assertion in %s:%d %s", f, static_cast<int>(line), text);
    else
        std::snprintf(what_, sizeof what_, "Assertion in %s:%d", f, static_cast<int>(line));
}

exception::exception(const exception& other) noexcept
    : std::exception(other),
      file(other.file),
      line(other.line),
      text(other.text)
{
    std::memcpy(what_, other.what_, sizeof what_);
}

exception& exception::operator=(const exception& other) noexcept
{
    std::exception::operator=(other);
    file = other.file;
    line = other.line;
    text = other.text;
    std::memcpy(what_, other.what_, sizeof what_);
    return *this;
}

exception::~exception() = default;

const char* exception::what() const noexcept { return what_; }

void setThrowOnAssertion(bool on) { g_throw.store(on); }
void setPreReportHook(Hook hook) { g_preHook.store(hook); }
void setPostReportHook(Hook hook) { g_postHook.store(hook); }

}  // namespace Assertion

void assertionFailed(const char* file, std::int32_t line, const char* text)
{
    file = examined(file);
    text = examined(text);
    if (g_throw.load())
        throw Assertion::exception(file, line, text);

    if (g_reentry.fetch_sub(1) - 1 < 0) {
        g_reentry.fetch_add(1);
        // On the reporting thread itself (a hook, or a handler inside the box's loop) nothing can
        // wait for the first report to finish: end the process now.
        if (g_reporter.load() == os::currentThreadId())
            endProcess();
        halt();
    }
    g_reporter.store(os::currentThreadId());

    if (Assertion::Hook pre = g_preHook.load())
        pre();

    char message[1024];
    const char* f = file ? file : "(null)";
    if (text)
        std::snprintf(message, sizeof message, "Error %s:%d\n\n%s", f, static_cast<int>(line), text);
    else
        std::snprintf(message, sizeof message, "Error %s:%d", f, static_cast<int>(line));
    showAlert(message, std::strlen(message), alertOk, answerNone, alertIconNone, nullptr);

    if (Assertion::Hook post = g_postHook.load())
        post();
    endProcess();
}

}  // namespace VT::GP
