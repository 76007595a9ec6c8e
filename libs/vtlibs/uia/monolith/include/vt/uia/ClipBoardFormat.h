#pragma once
// Clipboard formats: each knows its format number and turns its content into a memory block and
// back, for the clipboard and for drag and drop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/msg/DataObject.h"
#include "vt/gp/Path.h"

namespace VT::UIA {

// Format numbers, each living for the process; format objects point at them.
const std::uint16_t& unicodeTextFormatId();  // the system's Unicode text (13)
const std::uint16_t& fileListFormatId();     // the system's file list (15)

class ClipBoardFormat {
public:
    explicit ClipBoardFormat(const std::uint16_t* formatId) : formatId_(formatId) {}
    virtual ~ClipBoardFormat() = default;

    // Takes the content from a block; false when the block is refused.
    virtual bool read(const os::msg::GlobalBlock& block) = 0;
    // The content as a new block; the null block when it cannot be had.
    virtual os::msg::GlobalBlock write() = 0;

    std::uint16_t getFormatId() const { return *formatId_; }

protected:
    const std::uint16_t* formatId_;
};

// A format whose block is its bytes as they stand.
class RawDataClipBoardFormat : public ClipBoardFormat {
public:
    using ClipBoardFormat::ClipBoardFormat;

    virtual bool setData(const void* data, std::size_t size) = 0;
    // Writes dataSize() bytes.
    virtual void getData(void* destination) const = 0;
    virtual std::size_t dataSize() const = 0;

    bool read(const os::msg::GlobalBlock& block) override;
    os::msg::GlobalBlock write() override;
};

// UTF-16 text; its block ends with a 0 unit.
class TextClipBoardFormat : public RawDataClipBoardFormat {
public:
    TextClipBoardFormat();
    explicit TextClipBoardFormat(const std::string& utf8);

    // The units up to the first 0, or up to size / 2 units.
    bool setData(const void* data, std::size_t size) override;
    void getData(void* destination) const override;
    std::size_t dataSize() const override { return 2 * text_.size() + 2; }

    void setText(const std::string& utf8);
    std::string getText() const;
    const std::u16string& getUtf16() const { return text_; }

private:
    std::u16string text_;
};

// A list of paths. Reading appends the separator to the name of an existing folder and resolves
// every path's file type.
class FileListClipBoardFormat : public ClipBoardFormat {
public:
    FileListClipBoardFormat();
    explicit FileListClipBoardFormat(std::vector<GP::Path> files);

    bool read(const os::msg::GlobalBlock& block) override;
    os::msg::GlobalBlock write() override;

    std::vector<GP::Path> files;
};

}  // namespace VT::UIA
