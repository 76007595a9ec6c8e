#include "vt/imageresize/Dispatch.h"

#include "common/Dispatch.h"

#include <algorithm>
#include <cstdlib>

namespace VT::ImageResize {

namespace DETAIL {

namespace {

constexpr CpuFeatures unknownBits = 0x7FFFFFFC00000000ull;  // bits 34 to 62
constexpr CpuFeatures knownBits = 0x3FFFFFFFFull;           // bits 0 to 33
constexpr CpuFeatures avxBits = cpu::avx | cpu::avx2Group;
constexpr CpuFeatures avx512Bits = cpu::avx512f | cpu::avx512cd | cpu::avx512er | cpu::avx512pf |
                                   cpu::avx512bw | cpu::avx512dq | cpu::avx512vl | cpu::avx512vbmi |
                                   cpu::avx512_4fmaps | cpu::avx512_4vnniw;

bool all(CpuFeatures mask, CpuFeatures bits) { return (mask & bits) == bits; }

struct Rule {
    CpuFeatures when;  // all of these bits in the request
    int level;
    CpuFeatures required;
};

constexpr Rule rules[] = {
    {cpu::avx512f | cpu::avx512cd | cpu::avx512bw | cpu::avx512dq | cpu::avx512vl, 4, 0x73081DF},
    {cpu::avx512f | cpu::avx512cd | cpu::avx512er | cpu::avx512pf, 4, 0xF081DF},
    {cpu::avx2Group, 4, 0x81DF},
    {cpu::avx, 3, 0x1DF},
    {cpu::sse42, 2, 0xDF},
    {cpu::sse41, 1, 0x5F},
    {cpu::movbe, 1, 0x3F},
    {cpu::ssse3, 1, 0x1F},
    {cpu::sse3, 0, 0xF},
    {cpu::sse2, 0, 0x7},
    {cpu::sse, 0, 0x3},
};

CpuFeatures processorMask(DispatchState& state, const CpuProbe& probe)
{
    if (!state.processorKnown.load(std::memory_order_acquire)) {
        state.processor.store(probe.hasCpuid() ? featureMask(probe) : 0, std::memory_order_relaxed);
        state.processorKnown.store(true, std::memory_order_release);
    }
    return state.processor.load(std::memory_order_relaxed);
}

}  // namespace

DispatchState& processState()
{
    static DispatchState state;
    return state;
}

int parseLevelCap(const char* value)
{
    if (value == nullptr || value[0] < '0' || value[0] > '4' || value[1] != '\0')
        return -1;
    return value[0] - '0';
}

CpuFeatures levelRequirements(int level)
{
    constexpr CpuFeatures perLevel[levelCount] = {
        0,  // SSE2 belongs to every x86-64 processor
        cpu::sse3 | cpu::ssse3,
        cpu::sse3 | cpu::ssse3 | cpu::sse41,
        cpu::sse3 | cpu::ssse3 | cpu::sse41 | cpu::sse42 | cpu::avx | cpu::avxOsSupport,
        cpu::sse3 | cpu::ssse3 | cpu::sse41 | cpu::sse42 | cpu::avx | cpu::avxOsSupport | cpu::avx2Group,
    };
    return perLevel[std::clamp(level, 0, levelCount - 1)];
}

Status getCpuFeatures(DispatchState& state, const CpuProbe& probe, CpuFeatures* mask)
{
    if (mask == nullptr)
        return Status::nullPointer;
    if (!probe.hasCpuid()) {
        *mask = 0;
        return Status::noCpuFeatures;
    }
    *mask = processorMask(state, probe);
    return Status::ok;
}

Status selectLevel(DispatchState& state, const CpuProbe& probe, CpuFeatures requested, std::int32_t* level)
{
    if (level == nullptr)
        return Status::nullPointer;
    Status status = Status::ok;
    CpuFeatures request = requested;
    if ((request & cpu::forceRequest) != 0) {
        request &= ~cpu::forceRequest;
        state.processor.store(state.active.load(std::memory_order_relaxed), std::memory_order_relaxed);
        state.processorKnown.store(true, std::memory_order_release);
    } else {
        const CpuFeatures processor = processorMask(state, probe);
        if ((request & unknownBits) != 0)
            status = Status::unknownFeature;
        if ((request & avxBits) != 0 && (processor & cpu::avxOsSupport) == 0) {
            request &= ~avxBits;
            status = Status::featureUnavailable;
        }
        if ((request & avx512Bits) != 0 && (processor & cpu::avx512OsSupport) == 0) {
            request &= ~avx512Bits;
            status = Status::featureUnavailable;
        }
        if ((request & knownBits & ~processor) != 0)
            status = Status::featureUnavailable;
    }

    int chosen = 0;
    CpuFeatures required = 0x1;
    bool matched = false;
    for (const Rule& rule : rules) {
        if (all(request, rule.when)) {
            chosen = rule.level;
            required = rule.required;
            matched = true;
            break;
        }
    }
    state.active.store(request | required, std::memory_order_relaxed);
    *level = chosen;
    if (status != Status::ok)
        return status;
    if (!matched)
        return Status::noCpuFeatures;
    if (!all(request, required))
        return Status::missingRequiredFeatures;
    return Status::ok;
}

Status initDispatch(DispatchState& state, const CpuProbe& probe, int levelCap)
{
    if (!probe.hasCpuid()) {
        state.processor.store(0, std::memory_order_relaxed);
        state.processorKnown.store(true, std::memory_order_release);
        state.active.store(0x3, std::memory_order_relaxed);
        state.level.store(0, std::memory_order_release);
        return Status::noCpuFeatures;
    }
    const CpuFeatures processor = processorMask(state, probe);
    std::int32_t level = 0;
    Status status = selectLevel(state, probe, processor, &level);
    // A level whose instructions the processor lacks would fault: step down to one it can run. The processor
    // itself decides, not the cached mask, which a forced request may have replaced with any bits.
    const CpuFeatures runnable = featureMask(probe);
    while (level > 0 && !all(runnable, levelRequirements(level)))
        --level;
    if (levelCap >= 0)
        level = std::min(level, levelCap);
    state.level.store(level, std::memory_order_release);
    if (!isGenuineIntel(probe))
        status = Status::notGenuineIntel;
    return status;
}

int ensureDispatch()
{
    DispatchState& state = processState();
    int level = state.level.load(std::memory_order_acquire);
    if (level < 0) {
        (void)VT::ImageResize::initDispatch();
        level = state.level.load(std::memory_order_acquire);
    }
    return level;
}

const KernelSet& kernelsForLevel(int level)
{
    switch (level) {
    case 0:
        return level0Kernels;
    case 1:
        return level1Kernels;
    case 2:
        return level2Kernels;
    case 3:
        return level3Kernels;
    default:
        return level4Kernels;
    }
}

const KernelSet& activeKernels() { return kernelsForLevel(ensureDispatch()); }

std::int64_t processStreamingThreshold()
{
    static const std::int64_t threshold = streamingThreshold(hardwareProbe());
    return threshold;
}

}  // namespace DETAIL

Status initDispatch()
{
    return DETAIL::initDispatch(DETAIL::processState(), DETAIL::hardwareProbe(),
                                DETAIL::parseLevelCap(std::getenv(DETAIL::levelCapVariable)));
}

std::int32_t getDispatchLevel() { return DETAIL::ensureDispatch(); }

Status getCpuFeatures(CpuFeatures* mask)
{
    DETAIL::ensureDispatch();
    return DETAIL::getCpuFeatures(DETAIL::processState(), DETAIL::hardwareProbe(), mask);
}

Status selectLevel(CpuFeatures requested, std::int32_t* level)
{
    DETAIL::ensureDispatch();
    return DETAIL::selectLevel(DETAIL::processState(), DETAIL::hardwareProbe(), requested, level);
}

void setActiveFeatures(CpuFeatures mask)
{
    DETAIL::ensureDispatch();
    DETAIL::processState().active.store(mask, std::memory_order_relaxed);
}

bool hasFeatures(CpuFeatures mask)
{
    DETAIL::ensureDispatch();
    return (DETAIL::processState().active.load(std::memory_order_relaxed) & mask) == mask;
}

namespace {

const DETAIL::CacheInfo& processCacheInfo()
{
    static const DETAIL::CacheInfo info = DETAIL::cacheInfo(DETAIL::hardwareProbe());
    return info;
}

}  // namespace

Status getCacheSize(std::int32_t* bytes)
{
    DETAIL::ensureDispatch();
    if (bytes == nullptr)
        return Status::nullPointer;
    *bytes = processCacheInfo().size;
    return processCacheInfo().status;
}

Status getCacheLineSize(std::int32_t* bytes)
{
    DETAIL::ensureDispatch();
    if (bytes == nullptr)
        return Status::nullPointer;
    *bytes = processCacheInfo().lineSize;
    return processCacheInfo().status;
}

}  // namespace VT::ImageResize
