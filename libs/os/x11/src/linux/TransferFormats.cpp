#include "TransferFormats.h"

#include <algorithm>
#include <cstring>

#include "os/core/FileUri.h"
#include "os/core/Utf16.h"
#include "os/msg/DropFiles.h"

namespace os::x11 {
namespace {

std::optional<msg::GlobalBlock> blockOf(msg::DataObject& data, msg::ClipFormat format)
{
    const msg::FormatEtc request{format};
    msg::Medium medium;
    if (data.getData(request, medium) != msg::hr::ok || medium.tymed != msg::tymed::hGlobal ||
        !medium.hGlobal) {
        msg::releaseMedium(medium);
        return std::nullopt;
    }
    msg::GlobalBlock copy = msg::GlobalBlock::copyOf(medium.hGlobal->bytes());
    msg::releaseMedium(medium);
    return copy;
}

bool offers(msg::DataObject& data, msg::ClipFormat format)
{
    return data.queryGetData(msg::FormatEtc{format}) == msg::hr::ok;
}

std::u16string unitsOf(const msg::GlobalBlock& block)
{
    std::u16string text(block.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), block.data(), text.size() * 2);
    text.resize(std::find(text.begin(), text.end(), u'\0') - text.begin());
    return text;
}

msg::GlobalBlock textBlock(const std::u16string& text)
{
    msg::GlobalBlock block = msg::GlobalBlock::allocate(2 * text.size() + 2, true);
    if (block && !text.empty())
        std::memcpy(block.data(), text.data(), 2 * text.size());
    return block;
}

}  // namespace

std::vector<std::string> targetsForFormat(msg::ClipFormat format)
{
    if (format == msg::cf::unicodeText)
        return {targetUtf8String, targetTextPlainUtf8, targetString};
    if (format == msg::cf::hDrop)
        return {targetUriList};
    const std::string name = msg::clipboardFormatName(format);
    if (name.empty())
        return {};
    return {name};
}

std::vector<std::string> offeredTargets(msg::DataObject& data)
{
    std::vector<std::string> targets;
    if (offers(data, msg::cf::hDrop))
        targets.emplace_back(targetUriList);
    if (offers(data, msg::cf::unicodeText)) {
        targets.emplace_back(targetUtf8String);
        targets.emplace_back(targetTextPlainUtf8);
    }
    return targets;
}

std::optional<std::vector<unsigned char>> renderTarget(msg::DataObject& data, const std::string& target)
{
    if (target == targetUtf8String || target == targetTextPlainUtf8) {
        const auto block = blockOf(data, msg::cf::unicodeText);
        if (!block)
            return std::nullopt;
        const std::string utf8 = utf16ToUtf8(unitsOf(*block));
        return std::vector<unsigned char>(utf8.begin(), utf8.end());
    }
    if (target == targetUriList) {
        const auto block = blockOf(data, msg::cf::hDrop);
        if (!block)
            return std::nullopt;
        std::vector<std::string> uris;
        for (const std::string& path : msg::dropFileNames(*block)) {
            std::string uri = fileUriFromPath(path);
            if (!uri.empty())
                uris.push_back(std::move(uri));
        }
        const std::string list = makeUriList(uris);
        return std::vector<unsigned char>(list.begin(), list.end());
    }
    return std::nullopt;
}

msg::GlobalBlock blockFromTarget(msg::ClipFormat format, const std::string& target,
                                 std::span<const unsigned char> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (format == msg::cf::unicodeText) {
        if (target == targetString) {
            std::u16string latin1(text.begin(), text.end());
            for (char16_t& c : latin1)
                c = static_cast<char16_t>(static_cast<unsigned char>(c));
            return textBlock(latin1);
        }
        return textBlock(utf8ToUtf16(text));
    }
    if (format == msg::cf::hDrop) {
        std::vector<std::string> paths;
        for (const std::string& uri : parseUriList(text)) {
            if (auto path = pathFromFileUri(uri))
                paths.push_back(std::move(*path));
        }
        if (paths.empty())
            return {};
        return msg::makeDropFiles(paths);
    }
    return msg::GlobalBlock::copyOf(std::as_bytes(bytes));
}

}  // namespace os::x11
