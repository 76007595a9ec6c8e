#include "vt/gp/SystemInfo.h"

#include "os/sys/SystemInfo.h"

namespace VT::GP {
namespace {

class LinuxSystemInfoSource final : public SystemInfoSource {
public:
    std::optional<Version> reportedVersion() override
    {
        const auto v = os::sys::kernelVersion();
        if (!v)
            return std::nullopt;
        return Version{v->major, v->minor, v->patch};
    }
    bool isVersionAtLeast(std::uint16_t major, std::uint16_t minor, std::uint16_t third) override
    {
        return os::sys::isKernelAtLeast(major, minor, third);
    }
    bool isCompatProcess() override { return os::sys::isCompatProcess(); }
    std::uint16_t uiLanguageId() override { return os::sys::uiLanguageId(); }
    std::uint16_t localeLanguageId() override { return os::sys::localeLanguageId(); }
    std::uint32_t logicalProcessors() override { return os::sys::onlineProcessors(); }
    Registers cpuid(std::uint32_t leaf, std::uint32_t subleaf) override
    {
        const auto r = os::sys::cpuid(leaf, subleaf);
        return Registers{r.eax, r.ebx, r.ecx, r.edx};
    }
    std::uint64_t enabledExtendedStates() override { return os::sys::enabledExtendedStates(); }
    bool sseUsable() override { return os::sys::sseUsable(); }
    std::optional<Topology> topology() override
    {
        const auto t = os::sys::readCpuTopology();
        if (!t)
            return std::nullopt;
        return Topology{t->packages, t->cores, t->logicalProcessors, t->maxMhz};
    }
    std::optional<std::string> computerName() override { return os::sys::computerName(); }
};

}  // namespace

SystemInfoSource& platformSystemInfoSource()
{
    static LinuxSystemInfoSource source;
    return source;
}

}  // namespace VT::GP
