#pragma once
// UTF-8 and UTF-16 for the platform layer's records that carry UTF-16 (clipboard and drag blocks).
// Neither fails: invalid UTF-8 sequences and unpaired surrogates are left out.
#include <string>
#include <string_view>

namespace os {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace os
