#pragma once
// The process-wide system information record: operating-system kind and version, interface and
// locale language indices, processor identification and topology, computer name. Start-up fills
// it once; it is not cleared. Also the library's high-resolution tick clock.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace VT::GP {

namespace instructionSet {
inline constexpr std::uint32_t mmx = 0x1;
inline constexpr std::uint32_t sse = 0x2;
inline constexpr std::uint32_t amd3dNowExtensions = 0x4;
inline constexpr std::uint32_t sse2 = 0x8;
inline constexpr std::uint32_t sse3 = 0x10;
inline constexpr std::uint32_t ssse3 = 0x20;
inline constexpr std::uint32_t sse4a = 0x40;
inline constexpr std::uint32_t sse41 = 0x80;
inline constexpr std::uint32_t sse42 = 0x100;
inline constexpr std::uint32_t avx = 0x200;
}  // namespace instructionSet

namespace capability {
inline constexpr std::uint32_t hyperThreading = 0x1;
inline constexpr std::uint32_t longMode = 0x2;
inline constexpr std::uint32_t noExecute = 0x4;
inline constexpr std::uint32_t multiCore = 0x8;
inline constexpr std::uint32_t cmpxchg16b = 0x10;
}  // namespace capability

namespace processorVendor {
inline constexpr std::uint32_t other = 0;
inline constexpr std::uint32_t intel = 1;
inline constexpr std::uint32_t amd = 2;
inline constexpr std::uint32_t cyrix = 5;
inline constexpr std::uint32_t transmeta = 6;
}  // namespace processorVendor

struct SystemInfo {
    std::uint32_t osKind = 0;  // 1 major version below 6, 2 native process, 3 32-bit process on 64-bit system
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t thirdVersion = 0;
    std::array<std::uint32_t, 5> probedVersion{};  // major, minor, third, 0, 0
    std::uint32_t probedWow64Kind = 0;             // 2 for a 32-bit process on a 64-bit system, else 1
    std::uint32_t uiLanguageIndex = 5;
    std::uint32_t localeLanguageIndex = 5;
    std::uint32_t logicalProcessors = 1;
    std::uint32_t cores = 1;
    std::uint32_t packages = 1;
    std::uint32_t coresPerPackage = 1;
    std::uint32_t logicalPerCore = 1;
    std::uint32_t vendor = processorVendor::other;
    std::uint32_t processorClass = 0;
    std::uint32_t family = 0;
    std::uint32_t model = 0;
    std::uint32_t stepping = 0;
    std::uint32_t instructionSets = 0;
    std::uint32_t capabilities = 0;
    std::uint32_t highestBasicLeaf = 0;
    std::uint32_t highestExtendedLeaf = 0x80000000;
    std::string processorName;
    bool topologyRead = false;
    std::uint32_t topologyPackages = 0;
    std::uint32_t topologyCores = 0;
    std::uint32_t topologyLogical = 0;
    std::uint32_t maximumClockMhz = 0;
    std::string topologyName;
    std::string computerName;
};

// What the record is collected from: the platform, or a test's stand-in.
class SystemInfoSource {
public:
    struct Version {
        std::uint32_t major = 0;
        std::uint32_t minor = 0;
        std::uint32_t build = 0;
    };
    struct Registers {
        std::uint32_t eax = 0;
        std::uint32_t ebx = 0;
        std::uint32_t ecx = 0;
        std::uint32_t edx = 0;
    };
    struct Topology {
        std::uint32_t packages = 0;
        std::uint32_t cores = 0;
        std::uint32_t logicalProcessors = 0;
        std::uint32_t maxMhz = 0;
    };

    virtual ~SystemInfoSource() = default;
    // Nothing when the version cannot be read.
    virtual std::optional<Version> reportedVersion() = 0;
    virtual bool isVersionAtLeast(std::uint16_t major, std::uint16_t minor, std::uint16_t third) = 0;
    virtual bool isCompatProcess() = 0;
    virtual std::uint16_t uiLanguageId() = 0;
    virtual std::uint16_t localeLanguageId() = 0;
    virtual std::uint32_t logicalProcessors() = 0;
    virtual Registers cpuid(std::uint32_t leaf, std::uint32_t subleaf) = 0;
    // XCR0; asked only when CPUID reports OSXSAVE.
    virtual std::uint64_t enabledExtendedStates() = 0;
    virtual bool sseUsable() = 0;
    // Nothing when the topology cannot be read.
    virtual std::optional<Topology> topology() = 0;
    virtual std::optional<std::string> computerName() = 0;
};

SystemInfoSource& platformSystemInfoSource();

// The process-wide record.
SystemInfo& systemInfo();

// Fills the record; false (and nothing else filled) when the system version cannot be read.
bool collectSystemInfo();
bool collectSystemInfo(SystemInfo& info, SystemInfoSource& source);

bool isOsVersionAtLeast(std::uint16_t major, std::uint16_t minor, std::uint16_t third);
// Finds the version by searching isOsVersionAtLeast, each number in 0..0xFFFF.
void probeOsVersion();
void probeOsVersion(SystemInfo& info, SystemInfoSource& source);

struct ProcessorIdentity {
    std::uint32_t instructionSets = 0;
    std::uint32_t capabilities = 0;
    std::uint32_t coresPerPackage = 1;
    std::uint32_t logicalPerCore = 1;
    std::uint32_t vendor = processorVendor::other;
    std::uint32_t processorClass = 0;
    std::uint32_t family = 0;
    std::uint32_t model = 0;
    std::uint32_t stepping = 0;
    std::uint32_t highestBasicLeaf = 0;
    std::uint32_t highestExtendedLeaf = 0;
    std::string name;  // "<Unkown>" when the processor names none
};
ProcessorIdentity identifyProcessor(SystemInfoSource& source);

// Reads the topology into the record once per process (the record's topology-read flag).
void readProcessorTopology();
void readProcessorTopology(SystemInfo& info, SystemInfoSource& source);
// The processor's brand text, trimmed; empty when the processor has none.
void readProcessorBrand(std::string& out);
void readProcessorBrand(std::string& out, SystemInfoSource& source);

// The language index of a language id: English 0, French 1, German 2, Japanese 3, Spanish 4,
// Italian 6, anything else 5.
std::uint32_t languageIndex(std::uint32_t languageId);

// A monotonic tick count and its conversion; ticks follow the process clock, so virtual time
// moves them too.
std::uint64_t getTicks();
std::uint64_t tickFrequency();
std::uint64_t ticksToMilliseconds(std::uint64_t ticks);
// Exact for every tick count and frequency (no overflow of ticks x 1000).
std::uint64_t ticksToMilliseconds(std::uint64_t ticks, std::uint64_t frequency);

}  // namespace VT::GP
