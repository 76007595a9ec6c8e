#pragma once
// The machine as the system information record sees it: kernel version, processor identification
// (CPUID), processor topology from sysfs, user-interface and locale language, computer name and
// elevation.
#include <cstdint>
#include <optional>
#include <string>

#include "os/sys/UserFolders.h"

namespace os::sys {

struct KernelVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
};

// The running kernel's version from uname; nothing when uname fails.
std::optional<KernelVersion> kernelVersion();
// "6.1.0-18-amd64" -> 6, 1, 0; missing numbers are 0; nothing unless the text starts with a digit.
std::optional<KernelVersion> parseKernelRelease(const std::string& release);
// True when the running kernel is at least major.minor.patch.
bool isKernelAtLeast(std::uint32_t major, std::uint32_t minor, std::uint32_t patch);

// A 32-bit process on a 64-bit kernel.
bool isCompatProcess();

// The language ids (primary language in the low 10 bits, default sublanguage above) of the user
// interface (LC_ALL, LC_MESSAGES, LANG) and of the user's formats (LC_ALL, LC_TIME, LANG). The C
// and POSIX locales are English; a language without an id is 0 (neutral).
std::uint16_t uiLanguageId();
std::uint16_t localeLanguageId();
std::uint16_t uiLanguageId(const Environment& env);
std::uint16_t localeLanguageId(const Environment& env);
// The id of a locale name such as "fr_FR.UTF-8".
std::uint16_t languageIdOfLocale(const std::string& name);

std::uint32_t onlineProcessors();
std::optional<std::string> computerName();
// Effective user id 0.
bool isElevated();

struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};
// All zero on processors without CPUID.
CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf = 0);
// XCR0, the register states the kernel saves; 0 unless CPUID reports OSXSAVE, so xgetbv is only
// executed where it exists.
std::uint64_t enabledExtendedStates();
// Whether SSE instructions run: the x86-64 ABI guarantees them.
bool sseUsable();

struct CpuTopology {
    std::uint32_t packages = 0;
    std::uint32_t cores = 0;
    std::uint32_t logicalProcessors = 0;
    std::uint32_t maxMhz = 0;  // 0 when unknown
};
// The online processors under `cpuRoot` (sysfs layout: cpuN/topology/physical_package_id,
// core_id, die_id; cpuN/online; cpuN/cpufreq/cpuinfo_max_freq in kHz); nothing when none is readable.
std::optional<CpuTopology> readCpuTopology(const std::string& cpuRoot = "/sys/devices/system/cpu");

}  // namespace os::sys
