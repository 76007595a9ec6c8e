// Untrusted text (file names, device strings, dropped files) through every UTF helper: conversions
// never fail and yield valid text; the walkers either work or throw std::out_of_range.
#include "vt/gp/Utf.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string in(reinterpret_cast<const char*>(data), size);

    std::string valid = VT::GP::toValidUtf8(in);
    if (VT::GP::toValidUtf8(valid) != valid)
        std::abort();
    std::u16string wide = VT::GP::toUtf16(in);
    if (VT::GP::toUtf8(wide) != valid)
        std::abort();
    // The same bytes read as UTF-16 units (with any lone surrogates) also convert to valid text.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::string fromUnits = VT::GP::toUtf8(units);
    if (VT::GP::toValidUtf8(fromUnits) != fromUnits)
        std::abort();

    // Valid text walks without throwing; the raw bytes may throw only out_of_range.
    std::string terminated = valid.substr(0, valid.find('\0'));
    if (VT::GP::compareUtf8(terminated.c_str(), terminated.c_str(), false) != 0)
        std::abort();
    if (VT::GP::matchUtf8Prefix(valid, valid, 0, true) != valid.size())
        std::abort();
    std::string upper = valid;
    VT::GP::transformUtf8(upper, 0, upper.size(), VT::GP::toUpperCodePoint);
    std::string rawTerminated = in.substr(0, in.find('\0'));
    try {
        VT::GP::compareUtf8(rawTerminated.c_str(), "a", false);
    } catch (const std::out_of_range&) {
    }
    try {
        VT::GP::matchUtf8Prefix(in, in.substr(size / 2), size / 3, false);
    } catch (const std::out_of_range&) {
    }
    try {
        std::string s = in;
        VT::GP::transformUtf8(s, size / 4, size, VT::GP::toUpperCodePoint);
        if (s.size() < size / 4 || s.compare(0, size / 4, in, 0, size / 4) != 0)
            std::abort();
    } catch (const std::out_of_range&) {
    }
    return 0;
}
