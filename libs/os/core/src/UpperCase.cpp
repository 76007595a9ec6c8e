#include "os/core/UpperCase.h"

#include <locale.h>

#include <cwctype>

namespace os {
namespace {

locale_t unicodeLocale()
{
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

std::uint32_t toUpperCase(std::uint32_t codePoint)
{
    if (codePoint > 0xFFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return codePoint;
    if (const locale_t loc = unicodeLocale())
        return static_cast<std::uint32_t>(::towupper_l(static_cast<wint_t>(codePoint), loc));
    return (codePoint >= 'a' && codePoint <= 'z') ? codePoint - 0x20 : codePoint;
}

}  // namespace os
