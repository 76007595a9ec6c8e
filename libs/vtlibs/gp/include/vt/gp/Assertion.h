#pragma once
// Fatal programming errors. assertionFailed shows "Error <file>:<line>[\n\n<text>]" in an alert box
// and ends the process with exit code 1; it never returns. With the throw switch on it throws
// Assertion::exception instead. A second assertion while one is reported never shows a second box:
// on the reporting thread it ends the process at once (exit code 1), on another thread it halts.
#include <cstdint>
#include <exception>

namespace VT::GP {

[[noreturn]] void assertionFailed(const char* file, std::int32_t line, const char* text);

namespace Assertion {

class exception : public std::exception {
public:
    // `file` and `text` are the caller's texts, not copied; either may be null.
    exception(const char* file, std::int32_t line, const char* text) noexcept;
    exception(const exception& other) noexcept;
    exception& operator=(const exception& other) noexcept;
    ~exception() override;

    // "Assertion in <file>:<line> <text>" (or without " <text>"); each exception holds its own copy.
    const char* what() const noexcept override;

    const char* file;
    std::int32_t line;
    const char* text;

private:
    char what_[1024];
};

using Hook = void (*)();

// Process-wide options, all off unless set.
void setThrowOnAssertion(bool on);
void setPreReportHook(Hook hook);
void setPostReportHook(Hook hook);

}  // namespace Assertion
}  // namespace VT::GP

// Reports `cond` as a fatal programming error when it is false.
#define VT_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::VT::GP::assertionFailed(__FILE__, __LINE__, #cond))
// Reports `text` (a literal) when `cond` is false.
#define VT_ASSERT_MSG(cond, text)                                                                            \
    ((cond) ? static_cast<void>(0) : ::VT::GP::assertionFailed(__FILE__, __LINE__, text))
