#pragma once
// Processor identification: the feature mask, the vendor test and the cache description, read through a probe
// so that any processor can be described in tests.

#include <cstdint>

#include "vt/imageresize/Types.h"

namespace VT::ImageResize::DETAIL {

struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

class CpuProbe {
public:
    virtual ~CpuProbe() = default;
    // Whether the identification instruction exists (bit 21 of the flags register can be toggled).
    virtual bool hasCpuid() const = 0;
    virtual CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf) const = 0;
    // Extended control register; only valid when leaf 1 reports OSXSAVE.
    virtual std::uint64_t xgetbv(std::uint32_t index) const = 0;
};

// The processor this code runs on.
const CpuProbe& hardwareProbe();

// The library's feature mask of a processor that has the identification instruction.
CpuFeatures featureMask(const CpuProbe& probe);

bool isGenuineIntel(const CpuProbe& probe);

struct CacheInfo {
    Status status = Status::ok;
    std::int32_t size = 0;
    std::int32_t lineSize = 0;
};

// The largest data or unified cache, from leaf 4 or the leaf-2 descriptors (Intel processors only).
CacheInfo cacheInfo(const CpuProbe& probe);

// Bytes from which a resize stores past the cache: the largest cache, or on processors that describe their
// caches only through extended leaves the largest one found there (per cache where the processor tells).
std::int64_t streamingThreshold(const CpuProbe& probe);

}  // namespace VT::ImageResize::DETAIL
