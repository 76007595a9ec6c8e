#include "os/res/Resource.h"

#include <dlfcn.h>

#include "os/core/Thread.h"
#include "os/res/EmbeddedTable.h"

using os::res::embedded::Table;

// Bounds of the tables the linker gathered into this link unit; both are null when no generated
// resource file was linked in. The start of the image stands for the module handle.
extern const Table vtResTablesBegin[] __asm__("__start_" VT_RES_TABLE_SECTION) __attribute__((weak));
extern const Table vtResTablesEnd[] __asm__("__stop_" VT_RES_TABLE_SECTION) __attribute__((weak));
extern const char vtImageStart[] __asm__("__ehdr_start") __attribute__((weak));

namespace os::res {
namespace {

char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return b[i] == '\0';
}

}  // namespace

ResourceId::ResourceId(std::string_view text) : m_isNumber(false), m_text(text)
{
    if (text.size() < 2 || text.size() > 6 || text[0] != '#')
        return;
    std::uint32_t value = 0;
    for (char c : text.substr(1)) {
        if (c < '0' || c > '9')
            return;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0 || value > 0xFFFF)
        return;
    m_isNumber = true;
    m_number = static_cast<std::uint16_t>(value);
    m_text.clear();
}

bool ResourceId::matches(const char* text, std::uint16_t number) const
{
    if (m_isNumber)
        return text == nullptr && m_number != 0 && number == m_number;
    return text != nullptr && equalsIgnoringAsciiCase(m_text, text);
}

ModuleHandle ownModule()
{
    if (vtImageStart != nullptr)
        return vtImageStart;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ownModule), &info) != 0)
        return info.dli_fbase;
    return nullptr;
}

std::optional<std::span<const std::uint8_t>> findResource(ModuleHandle module, const ResourceId& name,
                                                          const ResourceId& type)
{
    // Only the link unit this code sits in is visible: its generated tables are all we have.
    const Table* begin = vtResTablesBegin;
    const Table* end = vtResTablesEnd;
    if (begin == nullptr || end == nullptr || begin == end || (module != nullptr && module != ownModule())) {
        setLastError(errorDataNotFound);
        return std::nullopt;
    }
    bool typeSeen = false;
    for (const Table* table = begin; table != end; ++table) {
        for (std::size_t i = 0; i < table->count; ++i) {
            const embedded::Entry& e = table->entries[i];
            if (!type.matches(e.typeText, e.typeNumber))
                continue;
            typeSeen = true;
            if (name.matches(e.nameText, e.nameNumber)) {
                return std::span<const std::uint8_t>(e.begin, static_cast<std::size_t>(e.end - e.begin));
            }
        }
    }
    setLastError(typeSeen ? errorNameNotFound : errorTypeNotFound);
    return std::nullopt;
}

}  // namespace os::res
