#include "os/res/VersionInfo.h"

#include <cstring>
#include <vector>

namespace os::res {
namespace {

constexpr std::size_t headerSize = 6;  // length, value length, type

std::uint16_t readWord(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

constexpr std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// One node of the tree, its offsets relative to the start of the whole block (alignment counts
// from there).
struct Node {
    std::size_t begin = 0;
    std::size_t end = 0;  // begin + its length, within its parent
    std::u16string key;
    std::size_t value = 0;  // offset of the value
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;  // 1 text (valueLength in UTF-16 units), 0 binary (in bytes)
    std::size_t children = 0;
};

// The node at `at`, which must end by `limit`.
std::optional<Node> readNode(std::span<const std::uint8_t> block, std::size_t at, std::size_t limit)
{
    if (at > limit || limit - at < headerSize) {
        return std::nullopt;
    }
    Node n;
    n.begin = at;
    const std::uint16_t length = readWord(block, at);
    n.valueLength = readWord(block, at + 2);
    n.type = readWord(block, at + 4);
    if (length < headerSize || length > limit - at) {
        return std::nullopt;
    }
    n.end = at + length;
    std::size_t p = at + headerSize;
    for (;;) {
        if (n.end - p < 2) {
            return std::nullopt;  // the key runs past the node
        }
        const char16_t c = static_cast<char16_t>(readWord(block, p));
        p += 2;
        if (c == 0) {
            break;
        }
        n.key.push_back(c);
    }
    n.value = std::min(align4(p), n.end);
    const std::size_t valueBytes = n.type == 1 ? std::size_t{n.valueLength} * 2 : n.valueLength;
    if (valueBytes > n.end - n.value) {
        return std::nullopt;
    }
    n.children = std::min(align4(n.value + valueBytes), n.end);
    return n;
}

bool sameKey(const std::u16string& key, std::string_view name)
{
    if (key.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        char b = name[i];
        if (a >= u'A' && a <= u'Z') {
            a = static_cast<char16_t>(a - u'A' + u'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != static_cast<unsigned char>(b)) {
            return false;
        }
    }
    return true;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 units up to the first zero; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::span<const std::uint8_t> block, std::size_t at, std::size_t units)
{
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t c = static_cast<char16_t>(readWord(block, at + 2 * i));
        if (c == 0) {
            break;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char16_t low = static_cast<char16_t>(readWord(block, at + 2 * (i + 1)));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, (c >= 0xD800 && c <= 0xDFFF) ? char32_t{0xFFFD} : char32_t{c});
    }
    return out;
}

}  // namespace

std::optional<std::span<const std::uint8_t>> versionBlock(ModuleHandle module)
{
    return findResource(module, std::uint16_t{1}, typeVersion);
}

std::optional<std::string> queryVersionText(std::span<const std::uint8_t> block, std::string_view path)
{
    auto node = readNode(block, 0, block.size());
    if (!node) {
        return std::nullopt;
    }
    while (!path.empty()) {
        if (path.front() == '\\') {
            path.remove_prefix(1);
            continue;
        }
        const std::size_t cut = path.find('\\');
        const std::string_view name = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut);
        std::optional<Node> found;
        for (std::size_t at = node->children; at < node->end;) {
            auto child = readNode(block, at, node->end);
            if (!child) {
                return std::nullopt;
            }
            if (sameKey(child->key, name)) {
                found = std::move(child);
                break;
            }
            at = align4(child->end);
        }
        if (!found) {
            return std::nullopt;
        }
        node = std::move(found);
    }
    if (node->type != 1 || node->valueLength == 0) {
        return std::nullopt;
    }
    return toUtf8(block, node->value, node->valueLength);
}

}  // namespace os::res
