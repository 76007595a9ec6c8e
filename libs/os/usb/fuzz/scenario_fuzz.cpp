// Scenario texts come from the environment of the program: any text either parses or is refused
// with a message, and a parsed one stays within its fields' ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/usb/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    os::usb::Scenario s;
    std::string error;
    if (os::usb::parseScenario(text, s, error)) {
        for (const auto& f : s.faults) {
            if (f.type == os::usb::Fault::Type::dfuStatus &&
                (f.argument.value_or(3) == 0 || f.argument.value_or(3) > 255)) {
                std::abort();
            }
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
