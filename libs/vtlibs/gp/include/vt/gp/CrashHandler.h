#pragma once
// The crash filter of the framework's guarded sections. Unless crash reporting is armed it lets
// every exception pass unchanged (answers continueSearch); armed, it writes the dumps its flags
// ask for and shows the crash box, once per arming.
#include <cstdint>
#include <string>

namespace VT::GP {

// What a guarded section caught: the exception code (0xC0000005 access violation, ...), where,
// and the machine context when known.
struct ExceptionRecord {
    std::uint32_t code = 0;
    void* address = nullptr;
};
struct ExceptionPointers {
    ExceptionRecord* record = nullptr;
    void* context = nullptr;
};

inline constexpr std::int32_t continueSearch = 0;
inline constexpr std::uint32_t invalidHandleCode = 0xC0000008;

// Crash flags.
inline constexpr std::uint32_t crashSmallDump = 1;
inline constexpr std::uint32_t crashFullDump = 2;

std::int32_t crashHandler(const ExceptionPointers* pointers);

// Writes a dump of `kind` (1 small, 2 full) to `path`; false when the kind is unknown, the file
// cannot be created or the dump fails.
bool writeMiniDump(const std::u16string& path, std::int32_t kind, const ExceptionPointers* pointers);

// Crash settings. State 0 is not armed, 1 armed, 2 after the handler has run.
struct CrashSettings {
    std::uint32_t flags = 0;
    std::u16string fullDumpPath;
    std::u16string smallDumpPath;
    std::u16string text;
    std::u16string caption;
};
void setCrashSettings(const CrashSettings& settings);
void setCrashState(std::int32_t state);
std::int32_t crashState();

}  // namespace VT::GP
