#include "vt/uia/ClipBoardFormat.h"

#include <algorithm>
#include <cstring>

#include "os/msg/DropFiles.h"
#include "vt/gp/Utf.h"

namespace VT::UIA {

const std::uint16_t& unicodeTextFormatId()
{
    static const std::uint16_t id = os::msg::cf::unicodeText;
    return id;
}

const std::uint16_t& fileListFormatId()
{
    static const std::uint16_t id = os::msg::cf::hDrop;
    return id;
}

bool RawDataClipBoardFormat::read(const os::msg::GlobalBlock& block)
{
    if (!block)
        return false;
    return setData(block.data(), block.size());
}

os::msg::GlobalBlock RawDataClipBoardFormat::write()
{
    os::msg::GlobalBlock block = os::msg::GlobalBlock::allocate(dataSize(), false);
    if (block)
        getData(block.data());
    return block;
}

TextClipBoardFormat::TextClipBoardFormat() : RawDataClipBoardFormat(&unicodeTextFormatId()) {}

TextClipBoardFormat::TextClipBoardFormat(const std::string& utf8) : TextClipBoardFormat() { setText(utf8); }

bool TextClipBoardFormat::setData(const void* data, std::size_t size)
{
    const std::size_t units = size / 2;
    std::u16string text(units, u'\0');
    if (units > 0)
        std::memcpy(text.data(), data, units * 2);
    text.resize(std::find(text.begin(), text.end(), u'\0') - text.begin());
    text_ = std::move(text);
    return true;
}

void TextClipBoardFormat::getData(void* destination) const
{
    std::memset(destination, 0, dataSize());
    std::memcpy(destination, text_.data(), 2 * text_.size());
}

void TextClipBoardFormat::setText(const std::string& utf8) { text_ = GP::toUtf16(utf8); }

std::string TextClipBoardFormat::getText() const { return GP::toUtf8(text_); }

FileListClipBoardFormat::FileListClipBoardFormat() : ClipBoardFormat(&fileListFormatId()) {}

FileListClipBoardFormat::FileListClipBoardFormat(std::vector<GP::Path> list) : FileListClipBoardFormat()
{
    files = std::move(list);
}

bool FileListClipBoardFormat::read(const os::msg::GlobalBlock& block)
{
    files.clear();
    files.reserve(os::msg::dragQueryFileCount(block));
    for (std::string& name : os::msg::dropFileNames(block)) {
        const char separator = GP::Path::separatorFor(name);
        if (name.back() != separator && GP::Path(name + separator).folderExists())
            name += separator;
        files.emplace_back(name);
    }
    for (GP::Path& path : files)
        path.resolveFileType();
    return true;
}

os::msg::GlobalBlock FileListClipBoardFormat::write()
{
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const GP::Path& path : files)
        names.push_back(path.getFullPath());
    return os::msg::makeDropFiles(names);
}

}  // namespace VT::UIA
