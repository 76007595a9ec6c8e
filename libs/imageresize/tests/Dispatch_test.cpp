// Processor identification, level choice and cache description, on described processors and on this one.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "common/CpuProbe.h"
#include "common/Dispatch.h"
#include "common/Resize.h"
#include "vt/imageresize/Dispatch.h"

namespace VT::ImageResize {
namespace {

using DETAIL::CpuidRegisters;

enum Reg { eax, ebx, ecx, edx };

class FakeCpu final : public DETAIL::CpuProbe {
public:
    explicit FakeCpu(const char* vendor = "GenuineIntel", std::uint32_t maxLeaf = 7,
                     std::uint32_t maxExtended = 0x80000001u)
    {
        CpuidRegisters& l0 = leaves_[{0, 0}];
        l0.eax = maxLeaf;
        std::memcpy(&l0.ebx, vendor, 4);
        std::memcpy(&l0.edx, vendor + 4, 4);
        std::memcpy(&l0.ecx, vendor + 8, 4);
        leaves_[{0x80000000u, 0}].eax = maxExtended;
    }

    FakeCpu& set(std::uint32_t leaf, Reg reg, int bit, std::uint32_t subleaf = 0)
    {
        CpuidRegisters& r = leaves_[{leaf, subleaf}];
        std::uint32_t* regs[] = {&r.eax, &r.ebx, &r.ecx, &r.edx};
        *regs[reg] |= 1u << bit;
        return *this;
    }
    FakeCpu& put(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegisters r)
    {
        leaves_[{leaf, subleaf}] = r;
        return *this;
    }
    // OSXSAVE, AVX, and the operating system saving the SSE and AVX state.
    FakeCpu& avxEnabled()
    {
        set(1, ecx, 27).set(1, ecx, 28);
        xcr0 = 0x7;
        return *this;
    }
    FakeCpu& sse42Processor()
    {
        set(1, edx, 23).set(1, edx, 25).set(1, edx, 26).set(1, ecx, 0).set(1, ecx, 9).set(1, ecx, 19);
        return set(1, ecx, 20);
    }
    FakeCpu& avx2Group() { return set(1, ecx, 12).set(7, ebx, 5).set(7, ebx, 3).set(7, ebx, 8); }

    bool hasCpuid() const override { return cpuidPresent; }
    CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf) const override
    {
        queried.emplace(leaf, subleaf);
        const auto it = leaves_.find({leaf, subleaf});
        return it == leaves_.end() ? CpuidRegisters{} : it->second;
    }
    std::uint64_t xgetbv(std::uint32_t index) const override
    {
        ++xgetbvCalls;
        return index == 0 ? xcr0 : 0;
    }

    bool cpuidPresent = true;
    std::uint64_t xcr0 = 0;
    mutable int xgetbvCalls = 0;
    mutable std::multimap<std::uint32_t, std::uint32_t> queried;

private:
    std::map<std::pair<std::uint32_t, std::uint32_t>, CpuidRegisters> leaves_;
};

struct SingleBit {
    std::uint32_t leaf;
    Reg reg;
    int bit;
    CpuFeatures feature;
};

TEST(FeatureMask, EachIdentificationBitMapsToItsFeature)
{
    const SingleBit cases[] = {
        {1, edx, 23, cpu::mmx},          {1, edx, 25, cpu::sse},
        {1, edx, 26, cpu::sse2},         {1, ecx, 0, cpu::sse3},
        {1, ecx, 9, cpu::ssse3},         {1, ecx, 22, cpu::movbe},
        {1, ecx, 19, cpu::sse41},        {1, ecx, 20, cpu::sse42},
        {1, ecx, 28, cpu::avx},          {1, ecx, 25, cpu::aes},
        {1, ecx, 1, cpu::pclmulqdq},     {1, ecx, 30, cpu::rdrand},
        {1, ecx, 29, cpu::f16c},         {7, ebx, 19, cpu::adx},
        {7, ebx, 18, cpu::rdseed},       {0x80000001u, ecx, 8, cpu::prefetchw},
        {7, ebx, 29, cpu::sha},          {7, ebx, 16, cpu::avx512f},
        {7, ebx, 28, cpu::avx512cd},     {7, ebx, 27, cpu::avx512er},
        {7, ebx, 26, cpu::avx512pf},     {7, ebx, 30, cpu::avx512bw},
        {7, ebx, 17, cpu::avx512dq},     {7, ebx, 31, cpu::avx512vl},
        {7, ecx, 1, cpu::avx512vbmi},    {7, ebx, 14, cpu::mpx},
        {7, edx, 3, cpu::avx512_4fmaps}, {7, edx, 2, cpu::avx512_4vnniw},
        {7, ebx, 21, cpu::avx512ifma},
    };
    for (const SingleBit& c : cases) {
        FakeCpu cpu;
        cpu.set(c.leaf, c.reg, c.bit);
        EXPECT_EQ(DETAIL::featureMask(cpu), c.feature)
            << "leaf " << std::hex << c.leaf << " bit " << std::dec << c.bit;
    }
}

TEST(FeatureMask, ExtendedStateIsReadOnlyWhenTheSystemEnablesIt)
{
    FakeCpu withoutOsxsave;
    withoutOsxsave.set(1, ecx, 28);
    withoutOsxsave.xcr0 = 0xE7;
    EXPECT_EQ(DETAIL::featureMask(withoutOsxsave), cpu::avx);
    EXPECT_EQ(withoutOsxsave.xgetbvCalls, 0);

    FakeCpu enabled;
    enabled.avxEnabled();
    EXPECT_EQ(DETAIL::featureMask(enabled), cpu::avx | cpu::avxOsSupport);
    EXPECT_EQ(enabled.xgetbvCalls, 1);

    FakeCpu sseStateOnly;
    sseStateOnly.avxEnabled().xcr0 = 0x3;
    EXPECT_EQ(DETAIL::featureMask(sseStateOnly), cpu::avx);

    FakeCpu avx512State;
    avx512State.avxEnabled().xcr0 = 0xE7;
    EXPECT_EQ(DETAIL::featureMask(avx512State), cpu::avx | cpu::avxOsSupport | cpu::avx512OsSupport);
}

TEST(FeatureMask, Avx2GroupNeedsAllFourFeatures)
{
    FakeCpu all;
    all.avx2Group();
    EXPECT_EQ(DETAIL::featureMask(all), cpu::avx2Group);
    const std::pair<Reg, int> parts[] = {{ebx, 5}, {ebx, 3}, {ebx, 8}};
    for (const auto& [reg, bit] : parts) {
        FakeCpu partial;
        partial.set(1, ecx, 12);
        for (const auto& [r, b] : parts)
            if (b != bit)
                partial.set(7, r, b);
        EXPECT_EQ(DETAIL::featureMask(partial) & cpu::avx2Group, 0u) << "without leaf 7 EBX bit " << bit;
    }
    FakeCpu withoutFma;
    withoutFma.set(7, ebx, 5).set(7, ebx, 3).set(7, ebx, 8);
    EXPECT_EQ(DETAIL::featureMask(withoutFma), 0u);
}

TEST(FeatureMask, LeavesBeyondTheReportedMaximumAreNotRead)
{
    FakeCpu old("GenuineIntel", 6, 0x80000000u);
    old.avx2Group().set(0x80000001u, ecx, 8);
    EXPECT_EQ(DETAIL::featureMask(old), 0u);
    EXPECT_EQ(old.queried.count(7), 0u);
    EXPECT_EQ(old.queried.count(0x80000001u), 0u);
}

TEST(FeatureMask, ProcessorSignature)
{
    FakeCpu signature;
    signature.put(1, 0, {0x00010B11, 0, 0, 0});
    EXPECT_EQ(DETAIL::featureMask(signature), cpu::familyB1);
    FakeCpu other;
    other.put(1, 0, {0x00010B21, 0, 0, 0});
    EXPECT_EQ(DETAIL::featureMask(other), 0u);
}

struct SelectCase {
    const char* what;
    CpuFeatures processor;
    CpuFeatures request;
    std::int32_t level;
    Status status;
    CpuFeatures active;
};

constexpr CpuFeatures sse42Set = 0xDF;  // MMX to SSE4.2 without MOVBE
constexpr CpuFeatures avxSet = sse42Set | cpu::avx | cpu::avxOsSupport;
constexpr CpuFeatures avx2Set = avxSet | cpu::avx2Group;

TEST(SelectLevel, RulesAndStatuses)
{
    const SelectCase cases[] = {
        {"AVX2 group", avx2Set, avx2Set, 4, Status::ok, avx2Set},
        {"AVX", avxSet, avxSet, 3, Status::ok, avxSet},
        {"SSE4.2", sse42Set, sse42Set, 2, Status::ok, sse42Set},
        {"SSE4.1", 0x5F, 0x5F, 1, Status::ok, 0x5F},
        {"MOVBE", 0x3F, 0x3F, 1, Status::ok, 0x3F},
        {"SSSE3", 0x1F, 0x1F, 1, Status::ok, 0x1F},
        {"SSE3", 0xF, 0xF, 0, Status::ok, 0xF},
        {"SSE2", 0x7, 0x7, 0, Status::ok, 0x7},
        {"SSE", 0x3, 0x3, 0, Status::ok, 0x3},
        {"nothing", 0x0, 0x0, 0, Status::noCpuFeatures, 0x1},
        {"MMX only", 0x1, 0x1, 0, Status::noCpuFeatures, 0x1},
        {"AVX without system support", sse42Set | cpu::avx, sse42Set | cpu::avx, 2,
         Status::featureUnavailable, sse42Set},
        {"AVX2 group without system support", sse42Set | cpu::avx | cpu::avx2Group,
         sse42Set | cpu::avx | cpu::avx2Group, 2, Status::featureUnavailable, sse42Set},
        {"AVX-512 without system support",
         avx2Set | cpu::avx512f | cpu::avx512cd | cpu::avx512er | cpu::avx512pf,
         avx2Set | cpu::avx512f | cpu::avx512cd | cpu::avx512er | cpu::avx512pf, 4,
         Status::featureUnavailable, avx2Set},
        {"AVX-512 server", 0x73081DF | cpu::avxOsSupport | cpu::avx512OsSupport,
         0x73081DF | cpu::avxOsSupport | cpu::avx512OsSupport, 4, Status::ok,
         0x73081DF | cpu::avxOsSupport | cpu::avx512OsSupport},
        {"AVX-512 first generation", 0xF081DF | cpu::avxOsSupport | cpu::avx512OsSupport,
         0xF081DF | cpu::avxOsSupport | cpu::avx512OsSupport, 4, Status::ok,
         0xF081DF | cpu::avxOsSupport | cpu::avx512OsSupport},
        {"request beyond the processor", sse42Set, sse42Set | cpu::aes, 2, Status::featureUnavailable,
         sse42Set | cpu::aes},
        {"unknown bits", sse42Set, sse42Set | (1ull << 40), 2, Status::unknownFeature,
         sse42Set | (1ull << 40)},
        {"level bit without its base", sse42Set, cpu::sse42, 2, Status::missingRequiredFeatures, sse42Set},
        {"bits 32 and 33 stay active", avx2Set | cpu::avx512ifma, avx2Set | cpu::avx512ifma, 4, Status::ok,
         avx2Set | cpu::avx512ifma},
    };
    for (const SelectCase& c : cases) {
        DETAIL::DispatchState state;
        state.processor = c.processor;
        state.processorKnown = true;
        FakeCpu unused;
        std::int32_t level = -1;
        EXPECT_EQ(DETAIL::selectLevel(state, unused, c.request, &level), c.status) << c.what;
        EXPECT_EQ(level, c.level) << c.what;
        EXPECT_EQ(state.active.load(), c.active) << c.what;
        EXPECT_EQ(state.level.load(), -1) << c.what << ": selecting does not choose the process's level";
    }
}

TEST(SelectLevel, ForcedRequestSkipsTheChecks)
{
    DETAIL::DispatchState state;
    state.processor = sse42Set;
    state.processorKnown = true;
    state.active = 0x1F;
    FakeCpu unused;
    std::int32_t level = -1;
    // No system support for AVX is known, yet nothing is removed; the required bits are missing.
    EXPECT_EQ(DETAIL::selectLevel(state, unused, cpu::forceRequest | cpu::avx2Group, &level),
              Status::missingRequiredFeatures);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(state.active.load(), cpu::avx2Group | 0x81DF);
    EXPECT_EQ(state.processor.load(), 0x1Fu) << "the active mask became the cached processor mask";
    EXPECT_EQ(DETAIL::selectLevel(state, unused, 0x0, nullptr), Status::nullPointer);
}

struct DispatchCase {
    const char* what;
    FakeCpu cpu;
    int cap;
    int level;
    Status status;
};

TEST(InitDispatch, ChoosesTheLevelOfTheProcessor)
{
    DispatchCase cases[] = {
        {"AVX without system support, SSE4.2", FakeCpu().sse42Processor().set(1, ecx, 28), -1, 2,
         Status::featureUnavailable},
        {"AVX2, FMA, BMI1, BMI2", FakeCpu().sse42Processor().avxEnabled().avx2Group(), -1, 4, Status::ok},
        {"another vendor", FakeCpu("AuthenticAMD").sse42Processor().avxEnabled().avx2Group(), -1, 4,
         Status::notGenuineIntel},
        {"capped by the environment", FakeCpu().sse42Processor().avxEnabled().avx2Group(), 1, 1, Status::ok},
        {"cap above the processor", FakeCpu().sse42Processor(), 4, 2, Status::ok},
        // SSE4.2 reported without SSSE3 and SSE4.1: level 2's code would fault, so the level steps down.
        {"inconsistent features", FakeCpu().set(1, edx, 25).set(1, edx, 26).set(1, ecx, 20), -1, 0,
         Status::missingRequiredFeatures},
    };
    for (DispatchCase& c : cases) {
        DETAIL::DispatchState state;
        EXPECT_EQ(DETAIL::initDispatch(state, c.cpu, c.cap), c.status) << c.what;
        EXPECT_EQ(state.level.load(), c.level) << c.what;
    }
}

// A forced request makes the active mask the cached processor mask; a later dispatch must still run only code
// the processor has.
TEST(InitDispatch, ForcedProcessorMaskNeverRaisesTheLevel)
{
    FakeCpu cpu;
    cpu.sse42Processor();
    DETAIL::DispatchState state;
    state.active = avx2Set;
    std::int32_t level = -1;
    DETAIL::selectLevel(state, cpu, cpu::forceRequest | avx2Set, &level);
    ASSERT_EQ(state.processor.load(), avx2Set);
    DETAIL::initDispatch(state, cpu, -1);
    EXPECT_EQ(state.level.load(), 2);
}

TEST(InitDispatch, WithoutIdentificationRunsLevelZero)
{
    FakeCpu cpu;
    cpu.sse42Processor().avxEnabled().avx2Group();
    cpu.cpuidPresent = false;
    DETAIL::DispatchState state;
    state.active = 0xFF;
    EXPECT_EQ(DETAIL::initDispatch(state, cpu, -1), Status::noCpuFeatures);
    EXPECT_EQ(state.level.load(), 0);
    EXPECT_EQ(state.active.load(), 0x3u);
    EXPECT_TRUE(cpu.queried.empty());
    CpuFeatures mask = 1;
    EXPECT_EQ(DETAIL::getCpuFeatures(state, cpu, &mask), Status::noCpuFeatures);
    EXPECT_EQ(mask, 0u);
}

TEST(InitDispatch, ProcessorMaskIsBuiltOnce)
{
    FakeCpu cpu;
    cpu.sse42Processor().avxEnabled();
    DETAIL::DispatchState state;
    CpuFeatures first = 0;
    ASSERT_EQ(DETAIL::getCpuFeatures(state, cpu, &first), Status::ok);
    const auto reads = cpu.queried.size();
    CpuFeatures second = 0;
    ASSERT_EQ(DETAIL::getCpuFeatures(state, cpu, &second), Status::ok);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, avxSet);
    EXPECT_EQ(cpu.queried.size(), reads);
    EXPECT_EQ(DETAIL::getCpuFeatures(state, cpu, nullptr), Status::nullPointer);
}

TEST(InitDispatch, ConcurrentFirstCallsAgree)
{
    DETAIL::DispatchState state;
    const DETAIL::CpuProbe& probe = DETAIL::hardwareProbe();
    std::vector<int> levels(4, -1);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < levels.size(); ++t) {
        threads.emplace_back([&state, &probe, &levels, t] {
            DETAIL::initDispatch(state, probe, -1);
            levels[t] = state.level.load();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int level : levels)
        EXPECT_EQ(level, levels[0]);
    EXPECT_GE(levels[0], 0);
}

TEST(LevelCap, ParsesOnlyALevelDigit)
{
    const std::pair<const char*, int> cases[] = {{nullptr, -1}, {"", -1},   {"0", 0},   {"3", 3},  {"4", 4},
                                                 {"5", -1},     {"-1", -1}, {"2x", -1}, {" 2", -1}};
    for (const auto& [text, cap] : cases)
        EXPECT_EQ(DETAIL::parseLevelCap(text), cap) << (text ? text : "null");
}

// Leaf 4 sub-leaf registers of a cache: type in EAX, geometry in EBX and ECX.
CpuidRegisters cacheLeaf(std::uint32_t type, std::uint32_t ways, std::uint32_t line, std::uint32_t sets)
{
    return {type, ((ways - 1) << 22) | (line - 1), sets - 1, 0};
}

TEST(CacheInfo, DeterministicLeafTakesTheLargestDataCache)
{
    FakeCpu cpu;
    cpu.put(4, 0, cacheLeaf(1, 8, 64, 64))        // 32 KB data
        .put(4, 1, cacheLeaf(2, 64, 64, 1024))    // 4 MB instruction cache: skipped
        .put(4, 2, cacheLeaf(3, 8, 64, 2048))     // 1 MB unified
        .put(4, 3, cacheLeaf(3, 16, 128, 1024))   // 2 MB unified, 128-byte lines
        .put(4, 5, cacheLeaf(3, 16, 64, 65536));  // after the terminating sub-leaf: not read
    const DETAIL::CacheInfo info = DETAIL::cacheInfo(cpu);
    EXPECT_EQ(info.status, Status::ok);
    EXPECT_EQ(info.size, 2 << 20);
    EXPECT_EQ(info.lineSize, 128);
    EXPECT_EQ(cpu.queried.count(4), 5u);  // sub-leaves 0 to 4
}

TEST(CacheInfo, DescriptorLeafTakesTheLargestListedCache)
{
    FakeCpu cpu("GenuineIntel", 2);
    // AL = 1; EBX holds 0xEC but is marked invalid; ECX lists an L1 (0x2C), 2 MB (0x7D) and 4 MB (0x49).
    cpu.put(2, 0, {0x00000001, 0x800000EC, 0x00497D2C, 0});
    const DETAIL::CacheInfo info = DETAIL::cacheInfo(cpu);
    EXPECT_EQ(info.status, Status::ok);
    EXPECT_EQ(info.size, 4 << 20);
    EXPECT_EQ(info.lineSize, 0);

    FakeCpu repeated("GenuineIntel", 3);
    repeated.put(2, 0, {0x00000002, 0, 0x00497D2C, 0});
    EXPECT_EQ(DETAIL::cacheInfo(repeated).status, Status::cacheUnknown);

    FakeCpu onlyFirstLevel("GenuineIntel", 2);
    onlyFirstLevel.put(2, 0, {0x00002C01, 0, 0, 0});
    EXPECT_EQ(DETAIL::cacheInfo(onlyFirstLevel).status, Status::cacheUnknown);
}

TEST(CacheInfo, NeedsAnIdentifiableIntelProcessor)
{
    FakeCpu amd("AuthenticAMD");
    amd.put(4, 0, cacheLeaf(1, 8, 64, 64));
    EXPECT_EQ(DETAIL::cacheInfo(amd).status, Status::noCpuFeatures);
    EXPECT_EQ(DETAIL::cacheInfo(amd).size, 0);
    FakeCpu lowLeaf("GenuineIntel", 1);
    EXPECT_EQ(DETAIL::cacheInfo(lowLeaf).status, Status::noCpuFeatures);
    FakeCpu none;
    none.cpuidPresent = false;
    EXPECT_EQ(DETAIL::cacheInfo(none).status, Status::noCpuFeatures);
    FakeCpu noDataCache;
    EXPECT_EQ(DETAIL::cacheInfo(noDataCache).status, Status::cacheUnknown);
}

TEST(StreamingThreshold, FallsBackToTheExtendedCacheLeaf)
{
    FakeCpu intel;
    intel.put(4, 0, cacheLeaf(3, 16, 64, 16384));
    EXPECT_EQ(DETAIL::streamingThreshold(intel), 16 << 20);
    FakeCpu amd("AuthenticAMD", 0xD, 0x80000006u);
    amd.put(0x80000006u, 0, {0, 0, 512u << 16, 64u << 18});  // 512 KB second level, 32 MB third level
    EXPECT_EQ(DETAIL::streamingThreshold(amd), 32 << 20);
    FakeCpu unknown("AuthenticAMD", 0xD, 0x80000001u);
    EXPECT_EQ(DETAIL::streamingThreshold(unknown), 8 << 20);
}

// Where leaf 0x80000006 counts the third level of the whole package, the per-cache leaf 0x8000001D gives the
// core complex's own, when the topology extensions are there to read it.
TEST(StreamingThreshold, TakesTheCoreComplexCacheFromTheTopologyLeaf)
{
    FakeCpu amd("AuthenticAMD", 0x10, 0x80000022u);
    amd.put(0x80000006u, 0, {0, 0, 512u << 16, 512u << 18});  // 256 MB third level
    amd.put(0x8000001Du, 0, cacheLeaf(1, 8, 64, 64))          // 32 KB data
        .put(0x8000001Du, 1, cacheLeaf(2, 8, 64, 64))         // instruction cache: skipped
        .put(0x8000001Du, 2, cacheLeaf(3, 8, 64, 1024))       // 512 KB
        .put(0x8000001Du, 3, cacheLeaf(3, 16, 64, 32768));    // 32 MB
    EXPECT_EQ(DETAIL::streamingThreshold(amd), 256 << 20) << "without the topology extensions";
    amd.set(0x80000001u, ecx, 22);
    EXPECT_EQ(DETAIL::streamingThreshold(amd), 32 << 20);
    EXPECT_EQ(DETAIL::cacheInfo(amd).status, Status::noCpuFeatures) << "getCacheSize stays Intel's";
}

TEST(CacheBypass, OnlyLevelFourWithTheAvx2GroupFromTheThreshold)
{
    constexpr std::int64_t threshold = 32 << 20;
    const CpuFeatures all = cpu::sse2 | cpu::avx | cpu::avx2Group;
    const struct {
        bool levelCan;
        CpuFeatures active;
        std::int64_t touched;
        bool bypass;
    } cases[] = {
        {true, all, threshold, true},
        {true, all, threshold - 1, false},
        {true, all & ~cpu::avx2Group, 4 * threshold, false},
        {false, all, 4 * threshold, false},
        {true, cpu::avx2Group, threshold, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DETAIL::bypassCache(c.levelCan, c.active, c.touched, threshold), c.bypass)
            << c.levelCan << " " << c.active << " " << c.touched;
}

// setActiveFeatures decides for the process: without the AVX2 group no call bypasses the cache. Forced
// bypassing stays with the level's own kernels.
TEST(ThisProcessor, ActiveFeaturesDecideTheCacheBypass)
{
    DETAIL::ensureDispatch();
    const CpuFeatures before = DETAIL::processState().active.load();
    constexpr std::int64_t huge = std::int64_t{1} << 40;
    setActiveFeatures(before | cpu::avx2Group);
    EXPECT_TRUE(DETAIL::streamFor(DETAIL::level4Kernels, DETAIL::Streaming::automatic, huge));
    EXPECT_FALSE(DETAIL::streamFor(DETAIL::level4Kernels, DETAIL::Streaming::automatic, 4096));
    EXPECT_FALSE(DETAIL::streamFor(DETAIL::level3Kernels, DETAIL::Streaming::automatic, huge));
    setActiveFeatures(before & ~cpu::avx2Group);
    EXPECT_FALSE(DETAIL::streamFor(DETAIL::level4Kernels, DETAIL::Streaming::automatic, huge));
    EXPECT_TRUE(DETAIL::streamFor(DETAIL::level4Kernels, DETAIL::Streaming::always, 0));
    EXPECT_FALSE(DETAIL::streamFor(DETAIL::level0Kernels, DETAIL::Streaming::always, huge));
    setActiveFeatures(before);
}

TEST(ThisProcessor, FeatureMaskAgreesWithTheCompiler)
{
    CpuFeatures mask = 0;
    ASSERT_EQ(getCpuFeatures(&mask), Status::ok);
    __builtin_cpu_init();
    const std::pair<bool, CpuFeatures> expectations[] = {
        {__builtin_cpu_supports("sse2") != 0, cpu::sse2},
        {__builtin_cpu_supports("ssse3") != 0, cpu::ssse3},
        {__builtin_cpu_supports("sse4.1") != 0, cpu::sse41},
        {__builtin_cpu_supports("sse4.2") != 0, cpu::sse42},
        {__builtin_cpu_supports("avx") != 0, cpu::avx},
        {__builtin_cpu_supports("movbe") != 0, cpu::movbe},
        {__builtin_cpu_supports("aes") != 0, cpu::aes},
        {__builtin_cpu_supports("f16c") != 0, cpu::f16c},
    };
    for (const auto& [present, feature] : expectations)
        EXPECT_EQ((mask & feature) != 0, present) << feature;
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                      __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    EXPECT_EQ((mask & cpu::avx2Group) != 0, avx2);
}

TEST(ThisProcessor, PublicDispatcher)
{
    EXPECT_EQ(getCpuFeatures(nullptr), Status::nullPointer);
    const int level = DETAIL::ensureDispatch();
    EXPECT_GE(level, 0);
    EXPECT_LE(level, 4);
    std::int32_t selected = -1;
    selectLevel(cpu::sse | cpu::sse2, &selected);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(DETAIL::ensureDispatch(), level) << "the process's level stays";
    setActiveFeatures(cpu::sse2 | cpu::avx);
    EXPECT_TRUE(hasFeatures(cpu::avx));
    EXPECT_TRUE(hasFeatures(cpu::sse2 | cpu::avx));
    EXPECT_FALSE(hasFeatures(cpu::avx | cpu::avx2Group));
    std::int32_t size = -1;
    std::int32_t line = -1;
    const Status sizeStatus = getCacheSize(&size);
    EXPECT_EQ(getCacheLineSize(&line), sizeStatus);
    if (sizeStatus == Status::ok) {
        EXPECT_GT(size, 0);
    } else {
        EXPECT_EQ(size, 0);
    }
    EXPECT_EQ(getCacheSize(nullptr), Status::nullPointer);
}

}  // namespace
}  // namespace VT::ImageResize
