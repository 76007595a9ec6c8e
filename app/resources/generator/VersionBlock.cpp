#include "VersionBlock.h"

namespace assets {
namespace {

class Node {
public:
    Node(const std::string& key, std::uint16_t type) : type_(type)
    {
        header_.resize(6);
        for (char c : key) {
            put16(header_, static_cast<unsigned char>(c));
        }
        put16(header_, 0);
    }
    void binaryValue(std::vector<std::uint8_t> bytes, std::uint16_t length)
    {
        value_ = std::move(bytes);
        valueLength_ = length;
    }
    // A text value: its length counts UTF-16 units with the terminating zero.
    void textValue(const std::string& text)
    {
        value_.clear();
        for (char c : text) {
            put16(value_, static_cast<unsigned char>(c));
        }
        put16(value_, 0);
        valueLength_ = static_cast<std::uint16_t>(text.size() + 1);
    }
    void add(std::vector<std::uint8_t> child) { children_.push_back(std::move(child)); }

    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out = header_;
        pad(out);
        out.insert(out.end(), value_.begin(), value_.end());
        for (const auto& c : children_) {
            pad(out);
            out.insert(out.end(), c.begin(), c.end());
        }
        out[0] = static_cast<std::uint8_t>(out.size());
        out[1] = static_cast<std::uint8_t>(out.size() >> 8);
        out[2] = static_cast<std::uint8_t>(valueLength_);
        out[3] = static_cast<std::uint8_t>(valueLength_ >> 8);
        out[4] = static_cast<std::uint8_t>(type_);
        out[5] = 0;
        return out;
    }

    static void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        put16(out, static_cast<std::uint16_t>(v));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }

private:
    // Keys, values and children start on four-byte boundaries (every node here starts on one).
    static void pad(std::vector<std::uint8_t>& out)
    {
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }

    std::uint16_t type_;
    std::uint16_t valueLength_ = 0;
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> value_;
    std::vector<std::vector<std::uint8_t>> children_;
};

}  // namespace

std::vector<std::uint8_t> versionBlock(const VersionNumbers& v,
                                       const std::vector<std::pair<std::string, std::string>>& strings)
{
    std::vector<std::uint8_t> fixed;
    Node::put32(fixed, 0xFEEF04BD);  // signature
    Node::put32(fixed, 0x00010000);  // structure version
    const std::uint32_t ms = (std::uint32_t{v.major} << 16) | v.minor;
    const std::uint32_t ls = (std::uint32_t{v.patch} << 16) | v.build;
    for (std::uint32_t word : {ms, ls, ms, ls}) {  // file version, product version
        Node::put32(fixed, word);
    }
    Node::put32(fixed, 0x3F);  // flags mask
    Node::put32(fixed, 0);     // flags
    Node::put32(fixed, 0x4);   // operating system: 32-bit windows
    Node::put32(fixed, 0x1);   // type: application
    Node::put32(fixed, 0);     // subtype
    Node::put32(fixed, 0);     // date, high
    Node::put32(fixed, 0);     // date, low
    Node root("VS_VERSION_INFO", 0);
    root.binaryValue(fixed, static_cast<std::uint16_t>(fixed.size()));

    Node table("000004b0", 1);
    for (const auto& [key, text] : strings) {
        Node s(key, 1);
        s.textValue(text);
        table.add(s.bytes());
    }
    Node stringInfo("StringFileInfo", 1);
    stringInfo.add(table.bytes());
    root.add(stringInfo.bytes());

    Node translation("Translation", 0);
    std::vector<std::uint8_t> language;
    Node::put16(language, 0x0000);
    Node::put16(language, 0x04B0);
    translation.binaryValue(language, 4);
    Node varInfo("VarFileInfo", 1);
    varInfo.add(translation.bytes());
    root.add(varInfo.bytes());
    return root.bytes();
}

}  // namespace assets
