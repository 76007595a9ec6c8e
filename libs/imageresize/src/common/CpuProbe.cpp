#include "common/CpuProbe.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace VT::ImageResize::DETAIL {

namespace {

constexpr bool bit(std::uint32_t value, int n) { return ((value >> n) & 1u) != 0; }

// Leaf-2 cache descriptors of data or unified caches of 128 KB or more, largest first (sizes in KB).
struct Descriptor {
    std::uint8_t code;
    std::int32_t kilobytes;
};
constexpr std::array<Descriptor, 55> descriptors{{
    {0xEC, 24576}, {0xEB, 18432}, {0x4D, 16384}, {0x4C, 12288}, {0xEA, 12288}, {0x47, 8192}, {0x4B, 8192},
    {0xE4, 8192},  {0x4A, 6144},  {0x4E, 6144},  {0xDE, 6144},  {0x29, 4096},  {0x46, 4096}, {0x49, 4096},
    {0xD8, 4096},  {0xE3, 4096},  {0x48, 3072},  {0xDD, 3072},  {0x25, 2048},  {0x45, 2048}, {0x7D, 2048},
    {0x85, 2048},  {0xD2, 2048},  {0xD7, 2048},  {0xE2, 2048},  {0xDC, 1536},  {0x23, 1024}, {0x24, 1024},
    {0x44, 1024},  {0x78, 1024},  {0x7C, 1024},  {0x84, 1024},  {0x87, 1024},  {0xD1, 1024}, {0xD6, 1024},
    {0x22, 512},   {0x3E, 512},   {0x43, 512},   {0x7B, 512},   {0x7F, 512},   {0x80, 512},  {0x83, 512},
    {0x86, 512},   {0xD0, 512},   {0x3D, 384},   {0x21, 256},   {0x3C, 256},   {0x42, 256},  {0x7A, 256},
    {0x82, 256},   {0x3A, 192},   {0x1D, 128},   {0x3B, 128},   {0x41, 128},   {0x79, 128},
}};

// Leaf 4, or leaf 0x8000001D, which describes each cache the same way.
CacheInfo fromDeterministicLeaf(const CpuProbe& probe, std::uint32_t leaf)
{
    std::int64_t best = 0;
    std::int32_t line = 0;
    for (std::uint32_t sub = 0; sub < 32; ++sub) {
        const CpuidRegisters r = probe.cpuid(leaf, sub);
        const std::uint32_t type = r.eax & 0x1F;
        if (type == 0)
            break;
        if (type == 2)
            continue;  // instruction cache
        const std::int64_t ways = (r.ebx >> 22) + 1;
        const std::int64_t partitions = ((r.ebx >> 12) & 0x3FF) + 1;
        const std::int64_t lineSize = (r.ebx & 0xFFF) + 1;
        const std::int64_t sets = std::int64_t{r.ecx} + 1;
        const std::int64_t size = ways * partitions * lineSize * sets;
        if (size > best) {
            best = size;
            line = static_cast<std::int32_t>(lineSize);
        }
    }
    if (best == 0)
        return {Status::cacheUnknown, 0, 0};
    return {Status::ok, static_cast<std::int32_t>(std::min<std::int64_t>(best, 0x7FFFFFFF)), line};
}

CacheInfo fromDescriptors(const CpuProbe& probe)
{
    const CpuidRegisters r = probe.cpuid(2, 0);
    if ((r.eax & 0xFF) != 1)
        return {Status::cacheUnknown, 0, 0};
    std::array<std::uint8_t, 16> bytes{};
    std::size_t count = 0;
    const std::uint32_t regs[4] = {r.eax & 0xFFFFFF00u, r.ebx, r.ecx, r.edx};  // AL is the repeat count
    for (std::uint32_t reg : regs) {
        if (bit(reg, 31))
            continue;  // register holds no descriptors
        for (int b = 0; b < 4; ++b) {
            const auto value = static_cast<std::uint8_t>(reg >> (8 * b));
            if (value != 0)
                bytes[count++] = value;
        }
    }
    for (const Descriptor& d : descriptors) {
        if (std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), d.code) !=
            bytes.begin() + static_cast<std::ptrdiff_t>(count))
            return {Status::ok, d.kilobytes * 1024, 0};
    }
    return {Status::cacheUnknown, 0, 0};
}

}  // namespace

CpuFeatures featureMask(const CpuProbe& probe)
{
    const CpuidRegisters leaf0 = probe.cpuid(0, 0);
    const std::uint32_t maxLeaf = leaf0.eax;
    if (maxLeaf < 1)
        return 0;
    const CpuidRegisters leaf1 = probe.cpuid(1, 0);
    const std::uint32_t c = leaf1.ecx;
    const std::uint32_t d = leaf1.edx;
    CpuFeatures mask = 0;
    auto set = [&mask](bool present, CpuFeatures feature) {
        if (present)
            mask |= feature;
    };
    set(bit(d, 23), cpu::mmx);
    set(bit(d, 25), cpu::sse);
    set(bit(d, 26), cpu::sse2);
    set(bit(c, 0), cpu::sse3);
    set(bit(c, 9), cpu::ssse3);
    set(bit(c, 22), cpu::movbe);
    set(bit(c, 19), cpu::sse41);
    set(bit(c, 20), cpu::sse42);
    set(bit(c, 28), cpu::avx);
    set(bit(c, 25), cpu::aes);
    set(bit(c, 1), cpu::pclmulqdq);
    set(bit(c, 30), cpu::rdrand);
    set(bit(c, 29), cpu::f16c);
    set((leaf1.eax & 0xFF0) == 0xB10, cpu::familyB1);

    // The extended control register exists only when the operating system has enabled it (OSXSAVE).
    const bool osxsave = bit(c, 27);
    const std::uint64_t xcr0 = osxsave ? probe.xgetbv(0) : 0;
    set(osxsave && bit(c, 28) && (xcr0 & 0x6) == 0x6, cpu::avxOsSupport);
    set(osxsave && (xcr0 & 0xE0) == 0xE0, cpu::avx512OsSupport);

    if (maxLeaf >= 7) {
        const CpuidRegisters leaf7 = probe.cpuid(7, 0);
        const std::uint32_t b = leaf7.ebx;
        set(bit(c, 12) && bit(b, 5) && bit(b, 3) && bit(b, 8), cpu::avx2Group);
        set(bit(b, 19), cpu::adx);
        set(bit(b, 18), cpu::rdseed);
        set(bit(b, 29), cpu::sha);
        set(bit(b, 16), cpu::avx512f);
        set(bit(b, 28), cpu::avx512cd);
        set(bit(b, 27), cpu::avx512er);
        set(bit(b, 26), cpu::avx512pf);
        set(bit(b, 30), cpu::avx512bw);
        set(bit(b, 17), cpu::avx512dq);
        set(bit(b, 31), cpu::avx512vl);
        set(bit(leaf7.ecx, 1), cpu::avx512vbmi);
        set(bit(b, 14), cpu::mpx);
        set(bit(leaf7.edx, 3), cpu::avx512_4fmaps);
        set(bit(leaf7.edx, 2), cpu::avx512_4vnniw);
        set(bit(b, 21), cpu::avx512ifma);
    }
    const std::uint32_t maxExtended = probe.cpuid(0x80000000u, 0).eax;
    if (maxExtended >= 0x80000001u)
        set(bit(probe.cpuid(0x80000001u, 0).ecx, 8), cpu::prefetchw);
    return mask;
}

bool isGenuineIntel(const CpuProbe& probe)
{
    const CpuidRegisters r = probe.cpuid(0, 0);
    char vendor[12];
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    return std::memcmp(vendor, "GenuineIntel", 12) == 0;
}

CacheInfo cacheInfo(const CpuProbe& probe)
{
    if (!probe.hasCpuid())
        return {Status::noCpuFeatures, 0, 0};
    const std::uint32_t maxLeaf = probe.cpuid(0, 0).eax;
    if (maxLeaf <= 1 || !isGenuineIntel(probe))
        return {Status::noCpuFeatures, 0, 0};
    return maxLeaf > 3 ? fromDeterministicLeaf(probe, 4) : fromDescriptors(probe);
}

std::int64_t streamingThreshold(const CpuProbe& probe)
{
    constexpr std::int64_t fallback = 8 << 20;
    const CacheInfo info = cacheInfo(probe);
    if (info.status == Status::ok && info.size > 0)
        return info.size;
    if (!probe.hasCpuid())
        return fallback;
    const std::uint32_t maxExtended = probe.cpuid(0x80000000u, 0).eax;
    // With the topology extensions, leaf 0x8000001D gives the caches of the core's own complex; leaf
    // 0x80000006 may count the third level of the whole package (256 MB where each complex has 32 MB).
    if (maxExtended >= 0x8000001Du && bit(probe.cpuid(0x80000001u, 0).ecx, 22)) {
        const CacheInfo extended = fromDeterministicLeaf(probe, 0x8000001Du);
        if (extended.status == Status::ok)
            return extended.size;
    }
    if (maxExtended >= 0x80000006u) {
        const CpuidRegisters r = probe.cpuid(0x80000006u, 0);
        const std::int64_t level3 = std::int64_t{r.edx >> 18} * 512 * 1024;
        const std::int64_t level2 = std::int64_t{r.ecx >> 16} * 1024;
        if (level3 > 0)
            return level3;
        if (level2 > 0)
            return level2;
    }
    return fallback;
}

}  // namespace VT::ImageResize::DETAIL
