#include "vt/gp/SystemInfo.h"

#include "os/core/Clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstring>
#include <limits>
#include <map>

namespace VT::GP {
namespace {

using Registers = SystemInfoSource::Registers;

std::uint32_t text4(const char* s)
{
    std::uint32_t v = 0;
    std::memcpy(&v, s, 4);
    return v;
}

// A machine described by its CPUID leaves and answers.
class FakeSystem final : public SystemInfoSource {
public:
    std::optional<Version> reported = Version{6, 2, 9200};
    std::uint32_t acceptedMajor = 10, acceptedMinor = 0, acceptedThird = 0;
    bool acceptEverything = false;
    bool compat = false;
    std::uint16_t uiLanguage = 0x0409, localeLanguage = 0x0409;
    std::uint32_t processors = 8;
    std::map<std::pair<std::uint32_t, std::uint32_t>, Registers> leaves;
    std::uint64_t xcr0 = 0x7;
    bool sse = true;
    std::optional<Topology> topo;
    std::optional<std::string> name = "host";
    int xcr0Reads = 0, topologyReads = 0, versionChecks = 0;

    std::optional<Version> reportedVersion() override { return reported; }
    bool isVersionAtLeast(std::uint16_t major, std::uint16_t minor, std::uint16_t third) override
    {
        ++versionChecks;
        return acceptEverything ||
               std::tie(major, minor, third) <= std::tie(acceptedMajor, acceptedMinor, acceptedThird);
    }
    bool isCompatProcess() override { return compat; }
    std::uint16_t uiLanguageId() override { return uiLanguage; }
    std::uint16_t localeLanguageId() override { return localeLanguage; }
    std::uint32_t logicalProcessors() override { return processors; }
    Registers cpuid(std::uint32_t leaf, std::uint32_t subleaf) override
    {
        auto it = leaves.find({leaf, subleaf});
        return it == leaves.end() ? Registers{} : it->second;
    }
    std::uint64_t enabledExtendedStates() override
    {
        ++xcr0Reads;
        return xcr0;
    }
    bool sseUsable() override { return sse; }
    std::optional<Topology> topology() override
    {
        ++topologyReads;
        return topo;
    }
    std::optional<std::string> computerName() override { return name; }

    void vendor(const char* v, std::uint32_t highest)
    {
        leaves[{0, 0}] = Registers{highest, text4(v), text4(v + 8), text4(v + 4)};
    }
    void brand(const char (&text)[49], std::uint32_t highestExtended = 0x80000008)
    {
        leaves[{0x80000000, 0}].eax = highestExtended;
        for (std::uint32_t i = 0; i < 3; ++i) {
            Registers r;
            std::memcpy(&r.eax, text + 16 * i, 4);
            std::memcpy(&r.ebx, text + 16 * i + 4, 4);
            std::memcpy(&r.ecx, text + 16 * i + 8, 4);
            std::memcpy(&r.edx, text + 16 * i + 12, 4);
            leaves[{0x80000002 + i, 0}] = r;
        }
    }
};

constexpr std::uint32_t family6model14 = (6 << 8) | (14 << 4) | 3;

// An Intel processor with hyper-threading: 8 logical processors per package, 4 cores.
FakeSystem intelQuadCore()
{
    FakeSystem s;
    s.vendor("GenuineIntel", 0xD);
    s.leaves[{1, 0}] =
        Registers{family6model14, 8u << 16,
                  (1u << 0) | (1u << 9) | (1u << 13) | (1u << 19) | (1u << 20) | (1u << 27) | (1u << 28),
                  (1u << 23) | (1u << 25) | (1u << 26) | (1u << 28)};
    s.leaves[{4, 0}] = Registers{3u << 26, 0, 0, 0};
    s.brand("       Intel(R) Core(TM) i7 CPU @ 2.80GHz\0\0\0\0\0\0\0");
    s.leaves[{0x80000001, 0}] = Registers{0, 0, 1u << 6, (1u << 20) | (1u << 29) | (1u << 30)};
    return s;
}

TEST(IdentifyProcessor, IntelWithHyperThreading)
{
    FakeSystem s = intelQuadCore();
    const ProcessorIdentity id = identifyProcessor(s);
    EXPECT_EQ(id.vendor, processorVendor::intel);
    EXPECT_EQ(id.processorClass, 3u);
    EXPECT_EQ(id.family, 6u);
    EXPECT_EQ(id.model, 14u);
    EXPECT_EQ(id.stepping, 3u);
    EXPECT_EQ(id.highestBasicLeaf, 0xDu);
    EXPECT_EQ(id.highestExtendedLeaf, 0x80000008u);
    using namespace instructionSet;
    // The AMD-only bits of leaf 0x80000001 are not taken for Intel.
    EXPECT_EQ(id.instructionSets, mmx | sse | sse2 | sse3 | ssse3 | sse41 | sse42 | avx);
    EXPECT_EQ(id.capabilities, capability::hyperThreading | capability::multiCore | capability::longMode |
                                   capability::noExecute | capability::cmpxchg16b);
    EXPECT_EQ(id.coresPerPackage, 4u);
    EXPECT_EQ(id.logicalPerCore, 2u);
    EXPECT_EQ(id.name, "Intel(R) Core(TM) i7 CPU @ 2.80GHz");
}

TEST(IdentifyProcessor, ClassesAndVendors)
{
    struct Case {
        const char* vendor;
        std::uint32_t family, model;
        std::uint32_t expectedVendor, expectedClass;
    };
    const Case cases[] = {
        {"GenuineIntel", 6, 12, processorVendor::intel, 1},
        {"GenuineIntel", 6, 13, processorVendor::intel, 3},
        {"GenuineIntel", 15, 2, processorVendor::intel, 2},
        {"GenuineIntel", 5, 2, processorVendor::intel, 0},
        {"AuthenticAMD", 6, 1, processorVendor::amd, 4},
        {"AuthenticAMD", 15, 1, processorVendor::amd, 5},
        {"AuthenticAMD", 5, 1, processorVendor::amd, 0},
        {"CyrixInstead", 6, 1, processorVendor::cyrix, 0},
        {"GenuineTMx86", 6, 1, processorVendor::transmeta, 0},
        {"HygonGenuine", 15, 1, processorVendor::other, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendor);
        FakeSystem s;
        s.vendor(c.vendor, 1);
        s.leaves[{1, 0}].eax = (c.family << 8) | (c.model << 4);
        const ProcessorIdentity id = identifyProcessor(s);
        EXPECT_EQ(id.vendor, c.expectedVendor);
        EXPECT_EQ(id.processorClass, c.expectedClass);
    }
}

TEST(IdentifyProcessor, AmdCoresAndExtensions)
{
    struct Case {
        std::uint32_t highestExtended;
        std::uint32_t ecx8;
        std::uint32_t cores;
    };
    const Case cases[] = {
        {0x80000008, 3u << 12, 8},  // core id bits
        {0x80000008, 5, 6},         // no core id bits: the count field + 1
        {0x80000008, 0, 1},
        {0x80000007, 3u << 12, 1},  // leaf 0x80000008 missing
    };
    for (const Case& c : cases) {
        FakeSystem s;
        s.vendor("AuthenticAMD", 1);
        s.leaves[{1, 0}] = Registers{0xF00, 0, 0, 1u << 25};
        s.leaves[{0x80000000, 0}].eax = c.highestExtended;
        s.leaves[{0x80000001, 0}] = Registers{0, 0, 1u << 6, (1u << 30) | (1u << 29)};
        s.leaves[{0x80000008, 0}].ecx = c.ecx8;
        const ProcessorIdentity id = identifyProcessor(s);
        EXPECT_EQ(id.coresPerPackage, c.cores) << std::hex << c.ecx8;
        EXPECT_EQ((id.capabilities & capability::multiCore) != 0, c.cores > 1);
        EXPECT_EQ(id.instructionSets,
                  instructionSet::sse | instructionSet::sse4a | instructionSet::amd3dNowExtensions);
        EXPECT_EQ(id.capabilities & capability::longMode, capability::longMode);
    }
}

TEST(IdentifyProcessor, AvxNeedsTheKernelToSaveItsState)
{
    struct Case {
        bool osxsave;
        std::uint64_t xcr0;
        bool avx;
    };
    for (const Case c : {Case{true, 0x7, true}, Case{true, 0x3, false}, Case{false, 0x7, false}}) {
        FakeSystem s;
        s.vendor("GenuineIntel", 1);
        s.leaves[{1, 0}].ecx = (1u << 28) | (c.osxsave ? 1u << 27 : 0);
        s.xcr0 = c.xcr0;
        const ProcessorIdentity id = identifyProcessor(s);
        EXPECT_EQ((id.instructionSets & instructionSet::avx) != 0, c.avx);
        // Without OSXSAVE the extended state register is never read.
        EXPECT_EQ(s.xcr0Reads, c.osxsave ? 1 : 0);
    }
}

TEST(IdentifyProcessor, UnusableSseClearsOnlyTheSseFamily)
{
    FakeSystem s = intelQuadCore();
    s.sse = false;
    const ProcessorIdentity id = identifyProcessor(s);
    EXPECT_EQ(id.instructionSets, instructionSet::mmx | instructionSet::avx);
}

TEST(IdentifyProcessor, NamesFromTheBrandLeaves)
{
    FakeSystem s;
    s.vendor("GenuineIntel", 1);
    s.brand("Only the first leaf.....\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 0x80000001);
    EXPECT_EQ(identifyProcessor(s).name, "<Unkown>");

    s.brand("Sixteen bytes...And a second leaf is here....cut", 0x80000003);
    EXPECT_EQ(identifyProcessor(s).name, "Sixteen bytes...And a second lea");

    FakeSystem none;
    EXPECT_EQ(identifyProcessor(none).name, "<Unkown>");
    EXPECT_EQ(identifyProcessor(none).highestBasicLeaf, 0u);
}

TEST(ProcessorBrand, TrimmedAndCutAtTheFirstZero)
{
    FakeSystem s;
    s.brand("  \t AMD Ryzen 7 5800X 8-Core Processor         \n");
    std::string brand = "old";
    readProcessorBrand(brand, s);
    EXPECT_EQ(brand, "AMD Ryzen 7 5800X 8-Core Processor");

    s.brand("   Name\0after the zero\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0");
    readProcessorBrand(brand, s);
    EXPECT_EQ(brand, "Name");

    s.leaves[{0x80000000, 0}].eax = 0x80000003;
    readProcessorBrand(brand, s);
    EXPECT_EQ(brand, "");
}

TEST(ProbeOsVersion, FindsTheHighestAcceptedVersion)
{
    struct Case {
        std::uint32_t major, minor, third;
    };
    for (const Case c : {Case{10, 0, 0}, Case{6, 1, 5}, Case{1, 0, 0}, Case{0, 0, 0},
                         Case{65535, 65535, 65535}, Case{32768, 3, 1024}}) {
        FakeSystem s;
        s.acceptedMajor = c.major;
        s.acceptedMinor = c.minor;
        s.acceptedThird = c.third;
        SystemInfo info;
        probeOsVersion(info, s);
        EXPECT_EQ(info.probedVersion, (std::array<std::uint32_t, 5>{c.major, c.minor, c.third, 0, 0}));
    }
}

TEST(ProbeOsVersion, EndsWhenEveryVersionIsAccepted)
{
    FakeSystem s;
    s.acceptEverything = true;
    SystemInfo info;
    probeOsVersion(info, s);
    EXPECT_EQ(info.probedVersion, (std::array<std::uint32_t, 5>{0xFFFF, 0xFFFF, 0xFFFF, 0, 0}));
    EXPECT_LT(s.versionChecks, 3 * 40);
}

TEST(CollectSystemInfo, VersionsAndKinds)
{
    struct Case {
        std::optional<SystemInfoSource::Version> reported;
        std::uint32_t acceptedMajor;
        bool compat;
        std::uint32_t kind, major, minor, third, wow64;
    };
    const Case cases[] = {
        // The probe wins over the reported version.
        {SystemInfoSource::Version{6, 2, 9200}, 10, false, 2, 10, 0, 0, 1},
        {SystemInfoSource::Version{10, 0, 19045}, 10, true, 3, 10, 0, 0, 2},
        {SystemInfoSource::Version{5, 1, 2600}, 5, true, 1, 5, 0, 0, 2},
        // Nothing accepted: the reported numbers stand.
        {SystemInfoSource::Version{6, 1, 7601}, 0, false, 2, 6, 1, 7601, 1},
    };
    for (const Case& c : cases) {
        FakeSystem s;
        s.reported = c.reported;
        s.acceptedMajor = c.acceptedMajor;
        s.compat = c.compat;
        SystemInfo info;
        ASSERT_TRUE(collectSystemInfo(info, s));
        EXPECT_EQ(info.osKind, c.kind);
        EXPECT_EQ(info.majorVersion, c.major);
        EXPECT_EQ(info.minorVersion, c.minor);
        EXPECT_EQ(info.thirdVersion, c.third);
        EXPECT_EQ(info.probedWow64Kind, c.wow64);
    }
}

TEST(CollectSystemInfo, AnUnreadableVersionCollectsNothing)
{
    FakeSystem s = intelQuadCore();
    s.reported = std::nullopt;
    SystemInfo info;
    EXPECT_FALSE(collectSystemInfo(info, s));
    const SystemInfo fresh;
    EXPECT_EQ(info.osKind, 0u);
    EXPECT_EQ(info.uiLanguageIndex, 5u);
    EXPECT_EQ(info.logicalProcessors, 1u);
    EXPECT_EQ(info.highestExtendedLeaf, fresh.highestExtendedLeaf);
    EXPECT_EQ(info.processorName, "");
    EXPECT_FALSE(info.topologyRead);
    EXPECT_EQ(s.topologyReads, 0);
}

TEST(CollectSystemInfo, LanguageIndices)
{
    const std::pair<std::uint16_t, std::uint32_t> cases[] = {
        {0x0409, 0}, {0x0809, 0}, {0x040C, 1}, {0x0407, 2}, {0x0411, 3},
        {0x0C0A, 4}, {0x0410, 6}, {0x0413, 5}, {0x0400, 5}, {0x0000, 5},
    };
    for (const auto& [id, index] : cases) {
        FakeSystem s;
        s.uiLanguage = id;
        s.localeLanguage = static_cast<std::uint16_t>(0x0400 | 0x0C);
        SystemInfo info;
        ASSERT_TRUE(collectSystemInfo(info, s));
        EXPECT_EQ(info.uiLanguageIndex, index) << std::hex << id;
        EXPECT_EQ(info.localeLanguageIndex, 1u);
    }
}

TEST(CollectSystemInfo, TopologyOverridesTheProcessorCounts)
{
    FakeSystem s = intelQuadCore();
    s.brand("       Intel(R) Core(TM) i7 CPU @ 2.80GHz       ");  // trailing blanks only the brand trims
    s.processors = 16;
    s.topo = SystemInfoSource::Topology{1, 4, 8, 3600};
    s.leaves[{4, 0}] = Registers{7u << 26, 0, 0, 0};  // CPUID says 8 cores per package
    SystemInfo info;
    ASSERT_TRUE(collectSystemInfo(info, s));
    EXPECT_EQ(info.packages, 1u);
    EXPECT_EQ(info.cores, 4u);
    EXPECT_EQ(info.logicalProcessors, 8u);
    EXPECT_EQ(info.coresPerPackage, 4u);
    EXPECT_EQ(info.logicalPerCore, 2u);
    EXPECT_EQ(info.maximumClockMhz, 3600u);
    EXPECT_EQ(info.processorName, "Intel(R) Core(TM) i7 CPU @ 2.80GHz");  // the trimmed brand
    EXPECT_EQ(info.computerName, "host");

    // The topology is read once per record.
    s.topo = SystemInfoSource::Topology{2, 8, 16, 0};
    s.name = std::nullopt;
    ASSERT_TRUE(collectSystemInfo(info, s));
    EXPECT_EQ(s.topologyReads, 1);
    EXPECT_EQ(info.cores, 4u);
    EXPECT_EQ(info.computerName, "host");  // a failing name query keeps the old name
}

TEST(CollectSystemInfo, WithoutTopologyTheCountsComeFromCpuid)
{
    struct Case {
        std::optional<SystemInfoSource::Topology> topology;
        std::uint32_t logical, logicalPerPackage, coresPerPackageField;
        std::uint32_t cores, packages;
    };
    const Case cases[] = {
        {std::nullopt, 8, 8, 3, 4, 1},                            // 2 per core, 4 per package
        {SystemInfoSource::Topology{0, 4, 8, 0}, 8, 8, 3, 4, 1},  // 0 packages: not used
        {SystemInfoSource::Topology{2, 1, 8, 0}, 8, 8, 3, 4, 1},  // fewer cores than packages
        {std::nullopt, 16, 8, 3, 8, 2},
        {std::nullopt, 6, 0, 0, 6, 6},  // no per-core or per-package counts
    };
    for (const Case& c : cases) {
        FakeSystem s;
        s.vendor("GenuineIntel", 4);
        s.leaves[{1, 0}] =
            Registers{family6model14, c.logicalPerPackage << 16, 0, c.logicalPerPackage ? 1u << 28 : 0};
        s.leaves[{4, 0}] = Registers{c.coresPerPackageField << 26, 0, 0, 0};
        s.processors = c.logical;
        s.topo = c.topology;
        SystemInfo info;
        ASSERT_TRUE(collectSystemInfo(info, s));
        EXPECT_EQ(info.logicalProcessors, c.logical);
        EXPECT_EQ(info.cores, c.cores);
        EXPECT_EQ(info.packages, c.packages);
    }
}

TEST(CollectSystemInfo, ThisMachine)
{
    SystemInfo info;
    ASSERT_TRUE(collectSystemInfo(info, platformSystemInfoSource()));
    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    EXPECT_EQ(info.majorVersion, std::stoul(u.release));
    EXPECT_EQ(info.computerName, u.nodename);
    EXPECT_GE(info.logicalProcessors, info.cores);
    EXPECT_GE(info.cores, info.packages);
    EXPECT_GE(info.packages, 1u);
    EXPECT_TRUE(info.topologyRead);
#if defined(__x86_64__)
    // The x86-64 baseline.
    EXPECT_EQ(info.instructionSets & (instructionSet::sse | instructionSet::sse2),
              instructionSet::sse | instructionSet::sse2);
    EXPECT_NE(info.capabilities & capability::longMode, 0u);
#endif
}

TEST(Ticks, MillisecondsAreExactForLongUptimes)
{
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t ns = 1'000'000'000;
    constexpr std::uint64_t day = 86'400;
    struct Case {
        std::uint64_t ticks, frequency, ms;
    };
    const Case cases[] = {
        {ns, ns, 1000},
        {10'000'000, 10'000'000, 1000},
        {1'499'999, 1'000'000, 1499},
        {300 * day * ns + 123'456'789, ns, 300 * day * 1000 + 123},  // beyond 213 days of ns ticks
        {max, 10'000'000, max / 10'000'000 * 1000 + (max % 10'000'000) / 10'000},
        {max, 1, max},                       // more milliseconds than 64 bits hold
        {max / 1000 * 999 + 998, 999, max},  // whole seconds fit in 64 bits, with the rest they do not
        {max / 1000 * 999, 999, max / 1000 * 1000},
        {max, max, 1000},
        {5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ticksToMilliseconds(c.ticks, c.frequency), c.ms) << c.ticks << " / " << c.frequency;
    EXPECT_EQ(ticksToMilliseconds(tickFrequency()), 1000u);
}

TEST(Ticks, FollowTheProcessClock)
{
    os::VirtualClock clock(false);
    os::ScopedClock scope(clock);
    const std::uint64_t start = getTicks();
    clock.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(ticksToMilliseconds(getTicks() - start), 250u);
}

}  // namespace
}  // namespace VT::GP
