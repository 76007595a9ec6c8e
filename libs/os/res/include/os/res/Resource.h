#pragma once
// Resources carried inside a program file, found by type and by name or number. The build embeds
// them (vt_add_resources); a lookup never copies them: the bytes live as long as the process.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace os::res {

// A program or shared object, named by the address where its image starts.
using ModuleHandle = const void*;

// The module this code is linked into.
ModuleHandle ownModule();

// Numbered resource types of the resource list (ICON and VERSION there).
inline constexpr std::uint16_t typeIcon = 14;  // an icon file with every size it holds
inline constexpr std::uint16_t typeVersion = 16;

// Reasons a lookup leaves in os::lastError().
inline constexpr std::uint32_t errorDataNotFound = 1812;  // the module carries no resources we can see
inline constexpr std::uint32_t errorTypeNotFound = 1813;
inline constexpr std::uint32_t errorNameNotFound = 1814;

// A resource name or type: a text, or a number from 1 to 65535. The text "#123" names the number 123.
class ResourceId {
public:
    ResourceId(std::uint16_t number) : m_number(number) {}
    ResourceId(std::string_view text);
    ResourceId(const char* text) : ResourceId(std::string_view(text)) {}
    ResourceId(const std::string& text) : ResourceId(std::string_view(text)) {}

    bool isNumber() const { return m_isNumber; }
    std::uint16_t number() const { return m_number; }
    const std::string& text() const { return m_text; }

    // Texts compare without regard to ASCII case; a number matches only the same number.
    bool matches(const char* text, std::uint16_t number) const;

private:
    bool m_isNumber = true;
    std::uint16_t m_number = 0;
    std::string m_text;
};

// The bytes of resource `name` of `type` in `module` (null: the own module). Empty when there is
// none; os::lastError() then holds one of the three reasons above.
std::optional<std::span<const std::uint8_t>> findResource(ModuleHandle module, const ResourceId& name,
                                                          const ResourceId& type);

}  // namespace os::res
