#pragma once
// Texts the framework forms from addresses: window-class names that differ between loaded copies.
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace VT::UIA::DETAIL {

// `format` with its "{}" replaced by the address in upper-case hexadecimal, every digit of a
// pointer written, so that no two addresses give one text.
inline std::string formatWithAddress(const char* format, const void* address)
{
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    return fmt::format(fmt::runtime(format), fmt::format("{:0{}X}", value, sizeof value * 2));
}

}  // namespace VT::UIA::DETAIL
