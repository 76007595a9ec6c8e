#include <cpuid.h>

#include "common/CpuProbe.h"

namespace VT::ImageResize::DETAIL {

namespace {

class HardwareProbe final : public CpuProbe {
public:
    bool hasCpuid() const override
    {
        std::uint64_t before = 0;
        std::uint64_t after = 0;
        // Step over the red zone: the compiler may keep locals below the stack pointer.
        asm volatile("subq $128, %%rsp\n\t"
                     "pushfq\n\t"
                     "popq %0\n\t"
                     "movq %0, %1\n\t"
                     "xorq $0x200000, %1\n\t"
                     "pushq %1\n\t"
                     "popfq\n\t"
                     "pushfq\n\t"
                     "popq %1\n\t"
                     "pushq %0\n\t"
                     "popfq\n\t"
                     "addq $128, %%rsp"
                     : "=&r"(before), "=&r"(after)
                     :
                     : "cc", "memory");
        return ((before ^ after) & 0x200000) != 0;
    }

    CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf) const override
    {
        CpuidRegisters r;
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }

    std::uint64_t xgetbv(std::uint32_t index) const override
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(index));
        return (std::uint64_t{high} << 32) | low;
    }
};

}  // namespace

const CpuProbe& hardwareProbe()
{
    static const HardwareProbe probe;
    return probe;
}

}  // namespace VT::ImageResize::DETAIL
