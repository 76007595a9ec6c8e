#include "os/msg/DropFiles.h"

#include <cstring>

#include "os/core/Utf16.h"

namespace os::msg {
namespace {

std::uint32_t read32(const std::byte* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void write32(std::byte* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

GlobalBlock makeDropFiles(const std::vector<std::string>& utf8Paths)
{
    std::u16string names;
    for (const std::string& path : utf8Paths) {
        names += utf8ToUtf16(path);
        names += u'\0';
    }
    names += u'\0';
    const std::size_t nameBytes = names.size() * sizeof(char16_t);
    GlobalBlock block = GlobalBlock::allocate(dropFilesHeaderSize + nameBytes, true);
    if (!block)
        return block;
    write32(block.data(), dropFilesHeaderSize);
    write32(block.data() + 16, 1);
    std::memcpy(block.data() + dropFilesHeaderSize, names.data(), nameBytes);
    return block;
}

std::vector<std::string> dropFileNames(const GlobalBlock& block)
{
    std::vector<std::string> out;
    if (!block || block.size() < dropFilesHeaderSize)
        return out;
    const std::byte* base = block.data();
    const std::size_t size = block.size();
    std::size_t at = read32(base);
    const bool wide = read32(base + 16) != 0;
    if (wide) {
        std::u16string name;
        for (; at + 2 <= size; at += 2) {
            char16_t unit = 0;
            std::memcpy(&unit, base + at, 2);
            if (unit != 0) {
                name += unit;
                continue;
            }
            if (name.empty())
                break;
            out.push_back(utf16ToUtf8(name));
            name.clear();
        }
    } else {
        std::string name;
        for (; at < size; ++at) {
            const char c = static_cast<char>(base[at]);
            if (c != '\0') {
                name += c;
                continue;
            }
            if (name.empty())
                break;
            out.push_back(std::move(name));
            name.clear();
        }
    }
    return out;
}

std::uint32_t dragQueryFileCount(const GlobalBlock& block)
{
    return static_cast<std::uint32_t>(dropFileNames(block).size());
}

}  // namespace os::msg
