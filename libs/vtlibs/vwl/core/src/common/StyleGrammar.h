#pragma once
// The stylesheet grammar, kept out of every header: it is the one translation unit that includes the
// parser generator.
#include <string>
#include <string_view>

namespace VT::VWL {
class StyleParser2;
}

namespace VT::VWL::DETAIL {

// Parses one buffer for `parser`, which receives the blocks, constants, imports and errors; true when
// the text parsed and was consumed whole.
bool parseStyleText(StyleParser2& parser, std::string_view text, const std::string& sourceName);

}  // namespace VT::VWL::DETAIL
