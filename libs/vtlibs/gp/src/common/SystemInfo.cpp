#include "vt/gp/SystemInfo.h"

#include "os/core/Clock.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace VT::GP {
namespace {

bool bit(std::uint32_t value, unsigned n) { return (value >> n) & 1u; }

// The highest value in 0..0xFFFF for which `atLeast` holds, `atLeast(1)` given to hold: doubling
// finds a bound, halving the value. The bound stops at 0x10000, so a predicate that always holds
// ends the search at 0xFFFF instead of doubling forever.
std::uint16_t searchHighest(const std::function<bool(std::uint16_t)>& atLeast)
{
    constexpr std::uint32_t limit = 0x10000;
    std::uint32_t hi = 1;
    while (hi < limit && atLeast(static_cast<std::uint16_t>(hi)))
        hi *= 2;
    std::uint32_t lo = 0;
    while (lo + 1 < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (atLeast(static_cast<std::uint16_t>(mid)))
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<std::uint16_t>(lo);
}

std::uint16_t searchNumber(const std::function<bool(std::uint16_t)>& atLeast)
{
    return atLeast(1) ? searchHighest(atLeast) : 0;
}

void copyRegisters(char* out, const SystemInfoSource::Registers& r)
{
    std::memcpy(out, &r.eax, 4);
    std::memcpy(out + 4, &r.ebx, 4);
    std::memcpy(out + 8, &r.ecx, 4);
    std::memcpy(out + 12, &r.edx, 4);
}

bool isClassicSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

SystemInfo& systemInfo()
{
    static SystemInfo info;
    return info;
}

std::uint32_t languageIndex(std::uint32_t languageId)
{
    switch (languageId & 0x3FF) {
    case 0x09:
        return 0;  // English
    case 0x0C:
        return 1;  // French
    case 0x07:
        return 2;  // German
    case 0x11:
        return 3;  // Japanese
    case 0x0A:
        return 4;  // Spanish
    case 0x10:
        return 6;  // Italian
    default:
        return 5;
    }
}

bool isOsVersionAtLeast(std::uint16_t major, std::uint16_t minor, std::uint16_t third)
{
    return platformSystemInfoSource().isVersionAtLeast(major, minor, third);
}

void probeOsVersion(SystemInfo& info, SystemInfoSource& source)
{
    const std::uint16_t major =
        searchNumber([&](std::uint16_t x) { return source.isVersionAtLeast(x, 0, 0); });
    const std::uint16_t minor =
        searchNumber([&](std::uint16_t x) { return source.isVersionAtLeast(major, x, 0); });
    const std::uint16_t third =
        searchNumber([&](std::uint16_t x) { return source.isVersionAtLeast(major, minor, x); });
    info.probedVersion = {major, minor, third, 0, 0};
    info.probedWow64Kind = source.isCompatProcess() ? 2 : 1;
}

void probeOsVersion() { probeOsVersion(systemInfo(), platformSystemInfoSource()); }

ProcessorIdentity identifyProcessor(SystemInfoSource& source)
{
    ProcessorIdentity id;
    char name[49] = {};

    const auto leaf0 = source.cpuid(0, 0);
    id.highestBasicLeaf = leaf0.eax;
    char vendor[13] = {};
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);

    SystemInfoSource::Registers leaf1;
    if (id.highestBasicLeaf != 0) {
        leaf1 = source.cpuid(1, 0);
        id.family = (leaf1.eax >> 8) & 0xF;
        id.model = (leaf1.eax >> 4) & 0xF;
        id.stepping = leaf1.eax & 0xF;
        if (bit(leaf1.edx, 23))
            id.instructionSets |= instructionSet::mmx;
        if (bit(leaf1.edx, 25))
            id.instructionSets |= instructionSet::sse;
        if (bit(leaf1.edx, 26))
            id.instructionSets |= instructionSet::sse2;
        if (bit(leaf1.ecx, 0))
            id.instructionSets |= instructionSet::sse3;
        if (bit(leaf1.ecx, 9))
            id.instructionSets |= instructionSet::ssse3;
        if (bit(leaf1.ecx, 19))
            id.instructionSets |= instructionSet::sse41;
        if (bit(leaf1.ecx, 20))
            id.instructionSets |= instructionSet::sse42;
        // AVX runs only when the kernel saves the SSE and AVX register states (XCR0 bits 1 and 2);
        // XCR0 can be read only when OSXSAVE (bit 27) is set.
        if (bit(leaf1.ecx, 28) && bit(leaf1.ecx, 27) && (source.enabledExtendedStates() & 0x6) == 0x6)
            id.instructionSets |= instructionSet::avx;
        if (bit(leaf1.ecx, 13))
            id.capabilities |= capability::cmpxchg16b;
    }

    SystemInfoSource::Registers ext1;
    id.highestExtendedLeaf = source.cpuid(0x80000000, 0).eax;
    if (id.highestExtendedLeaf != 0) {
        // Leaves above the highest one answer with unrelated data, so they are not asked.
        if (id.highestExtendedLeaf >= 0x80000001) {
            ext1 = source.cpuid(0x80000001, 0);
            if (bit(ext1.edx, 29))
                id.capabilities |= capability::longMode;
            if (bit(ext1.edx, 20))
                id.capabilities |= capability::noExecute;
        }
        for (std::uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
            if (leaf > id.highestExtendedLeaf)
                break;  // the name ends where its leaves end
            copyRegisters(name + 16 * (leaf - 0x80000002), source.cpuid(leaf, 0));
        }
    }

    const std::string vendorText(vendor);
    if (vendorText == "GenuineIntel")
        id.vendor = processorVendor::intel;
    else if (vendorText == "AuthenticAMD")
        id.vendor = processorVendor::amd;
    else if (vendorText == "CyrixInstead")
        id.vendor = processorVendor::cyrix;
    else if (vendorText == "GenuineTMx86")
        id.vendor = processorVendor::transmeta;

    if (id.vendor == processorVendor::intel) {
        if (id.family == 6)
            id.processorClass = id.model < 13 ? 1 : 3;
        else if (id.family == 15)
            id.processorClass = 2;
        if (bit(leaf1.edx, 28)) {
            const std::uint32_t logicalPerPackage = (leaf1.ebx >> 16) & 0xFF;
            id.logicalPerCore = std::max<std::uint32_t>(logicalPerPackage, 1);
            if (id.highestBasicLeaf > 3) {
                id.coresPerPackage = (source.cpuid(4, 0).eax >> 26) + 1;
                if (id.coresPerPackage > 1)
                    id.capabilities |= capability::multiCore;
                id.logicalPerCore = std::max<std::uint32_t>(logicalPerPackage / id.coresPerPackage, 1);
                if (id.logicalPerCore > 1)
                    id.capabilities |= capability::hyperThreading;
            }
        }
    } else if (id.vendor == processorVendor::amd) {
        if (id.family == 6)
            id.processorClass = 4;
        else if (id.family == 15)
            id.processorClass = 5;
        if (bit(ext1.ecx, 6))
            id.instructionSets |= instructionSet::sse4a;
        if (bit(ext1.edx, 30))
            id.instructionSets |= instructionSet::amd3dNowExtensions;
        if (id.highestExtendedLeaf > 0x80000007) {
            const std::uint32_t ecx = source.cpuid(0x80000008, 0).ecx;
            const std::uint32_t idBits = (ecx >> 12) & 0xF;
            id.coresPerPackage = idBits ? (1u << idBits) : (ecx & 0xFF) + 1;
            if (id.coresPerPackage > 1)
                id.capabilities |= capability::multiCore;
        }
    }

    constexpr std::uint32_t sseFamily = instructionSet::sse | instructionSet::sse2 | instructionSet::sse3 |
                                        instructionSet::ssse3 | instructionSet::sse41 | instructionSet::sse42;
    if ((id.instructionSets & sseFamily) && !source.sseUsable())
        id.instructionSets &= ~sseFamily;

    const char* start = name;
    while (*start == ' ')
        ++start;
    id.name = *start ? std::string(start) : std::string("<Unkown>");
    return id;
}

void readProcessorBrand(std::string& out, SystemInfoSource& source)
{
    out.clear();
    if (source.cpuid(0x80000000, 0).eax < 0x80000004)
        return;
    char brand[48];
    for (std::uint32_t i = 0; i < 3; ++i)
        copyRegisters(brand + 16 * i, source.cpuid(0x80000002 + i, 0));
    std::size_t begin = 0;
    std::size_t end = sizeof brand;
    while (begin < end && isClassicSpace(brand[begin]))
        ++begin;
    while (end > begin && isClassicSpace(brand[end - 1]))
        --end;
    out.assign(brand + begin, end - begin);
    out.resize(std::strlen(out.c_str()));
}

void readProcessorBrand(std::string& out) { readProcessorBrand(out, platformSystemInfoSource()); }

void readProcessorTopology(SystemInfo& info, SystemInfoSource& source)
{
    info.topologyRead = true;
    info.topologyPackages = 0;
    info.topologyCores = 0;
    info.topologyLogical = 0;
    info.maximumClockMhz = 0;
    if (const auto t = source.topology()) {
        info.topologyPackages = t->packages;
        info.topologyCores = t->cores;
        info.topologyLogical = t->logicalProcessors;
        info.maximumClockMhz = t->maxMhz;
    }
    readProcessorBrand(info.topologyName, source);
}

void readProcessorTopology()
{
    SystemInfo& info = systemInfo();
    if (!info.topologyRead)
        readProcessorTopology(info, platformSystemInfoSource());
}

bool collectSystemInfo(SystemInfo& info, SystemInfoSource& source)
{
    const auto reported = source.reportedVersion();
    if (!reported)
        return false;
    info.osKind = reported->major < 6 ? 1 : (source.isCompatProcess() ? 3 : 2);

    const auto& probed = info.probedVersion;
    if (std::uint64_t(probed[0]) + probed[1] + probed[2] + probed[3] == 0)
        probeOsVersion(info, source);
    if (std::uint64_t(probed[0]) + probed[1] + probed[2] + probed[3] != 0) {
        info.majorVersion = probed[0];
        info.minorVersion = probed[1];
        info.thirdVersion = probed[2];
    } else {
        info.majorVersion = reported->major;
        info.minorVersion = reported->minor;
        info.thirdVersion = reported->build;
    }

    info.uiLanguageIndex = languageIndex(source.uiLanguageId());
    info.localeLanguageIndex = languageIndex(source.localeLanguageId());
    info.logicalProcessors = source.logicalProcessors();

    const ProcessorIdentity id = identifyProcessor(source);
    info.instructionSets = id.instructionSets;
    info.capabilities = id.capabilities;
    info.coresPerPackage = id.coresPerPackage;
    info.logicalPerCore = id.logicalPerCore;
    info.vendor = id.vendor;
    info.processorClass = id.processorClass;
    info.family = id.family;
    info.model = id.model;
    info.stepping = id.stepping;
    info.highestBasicLeaf = id.highestBasicLeaf;
    info.highestExtendedLeaf = id.highestExtendedLeaf;
    info.processorName = id.name;

    if (!info.topologyRead)
        readProcessorTopology(info, source);

    if (info.topologyPackages > 0 && info.topologyCores >= info.topologyPackages &&
        info.topologyLogical >= info.topologyCores) {
        info.packages = info.topologyPackages;
        info.cores = info.topologyCores;
        info.logicalProcessors = info.topologyLogical;
        info.coresPerPackage = info.cores / info.packages;
        info.logicalPerCore = info.logicalProcessors / info.cores;
        if (!info.topologyName.empty())
            info.processorName = info.topologyName;
    } else {
        info.cores = info.logicalPerCore > 1
                         ? std::max<std::uint32_t>(info.logicalProcessors / info.logicalPerCore, 1)
                         : info.logicalProcessors;
        info.packages = info.coresPerPackage > 1
                            ? std::max<std::uint32_t>(info.cores / info.coresPerPackage, 1)
                            : info.cores;
    }

    if (auto name = source.computerName())
        info.computerName = *name;
    return true;
}

bool collectSystemInfo() { return collectSystemInfo(systemInfo(), platformSystemInfoSource()); }

std::uint64_t getTicks()
{
    return static_cast<std::uint64_t>(os::Clock::current().now().time_since_epoch().count());
}

std::uint64_t tickFrequency()
{
    // Ticks are the clock's nanoseconds.
    static const std::uint64_t frequency = 1'000'000'000;
    return frequency;
}

std::uint64_t ticksToMilliseconds(std::uint64_t ticks, std::uint64_t frequency)
{
    if (frequency == 0)
        return 0;
    // ticks x 1000 overflows 64 bits after 213 days of nanosecond ticks, so the product is taken in
    // 128 bits; a quotient beyond 64 bits (only for frequencies below 1000) saturates.
    __extension__ using Wide = unsigned __int128;
    const Wide ms = Wide(ticks) * 1000 / frequency;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    return ms > max ? max : static_cast<std::uint64_t>(ms);
}

std::uint64_t ticksToMilliseconds(std::uint64_t ticks) { return ticksToMilliseconds(ticks, tickFrequency()); }

}  // namespace VT::GP
