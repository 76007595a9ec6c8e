// Scenario texts come from the environment of the program: any text either parses or is refused
// with one short line, and a parsed one stays within its fields' ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/usb/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<os::usb::Scenario> devices;
    std::string error;
    if (os::usb::parseScenario(text, devices, error)) {
        if (devices.empty()) {
            std::abort();
        }
        for (const auto& s : devices) {
            for (const auto& f : s.faults) {
                if (f.type == os::usb::Fault::Type::dfuStatus &&
                    (f.argument.value_or(3) == 0 || f.argument.value_or(3) > 255)) {
                    std::abort();
                }
            }
        }
    } else if (error.empty() || error.find('\n') != std::string::npos || error.size() > 300) {
        std::abort();
    }
    return 0;
}
