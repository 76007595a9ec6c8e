#pragma once
// Data that crosses from one program to another through the clipboard or a drag: format numbers,
// memory blocks, the data-object interface and its result codes, each number as its Windows
// counterpart has it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os::msg {

using ClipFormat = std::uint16_t;

namespace cf {
inline constexpr ClipFormat unicodeText = 13;  // UTF-16 text ending with a 0 unit
inline constexpr ClipFormat hDrop = 15;        // a file list (DROPFILES)
inline constexpr ClipFormat firstRegistered = 0xC000;
}  // namespace cf

// The number of a format known by name: one per name (compared without regard to ASCII case) for
// the life of the process, from cf::firstRegistered up. 0 for an empty name or a full table.
ClipFormat registerClipboardFormat(std::string_view name);
// The name a registered number stands for; empty for any other number.
std::string clipboardFormatName(ClipFormat format);

// A block of bytes handed from a data object to its readers. Its size is fixed when it is made; a
// default block is the null block. A block may keep something alive for as long as it lives.
class GlobalBlock {
public:
    GlobalBlock() = default;
    // The null block when the bytes cannot be had. `zeroed` fills them with 0.
    static GlobalBlock allocate(std::size_t size, bool zeroed);
    static GlobalBlock copyOf(std::span<const std::byte> bytes);

    explicit operator bool() const { return data_ != nullptr; }
    std::size_t size() const { return size_; }
    std::byte* data() { return data_.get(); }
    const std::byte* data() const { return data_.get(); }
    std::span<const std::byte> bytes() const { return {data_.get(), size_}; }

    // `resource` is released with the block, not before.
    void attach(std::shared_ptr<const void> resource) { attached_ = std::move(resource); }

private:
    std::unique_ptr<std::byte[]> data_;
    std::size_t size_ = 0;
    std::shared_ptr<const void> attached_;
};

using HResult = std::int32_t;
constexpr bool succeeded(HResult r) { return r >= 0; }

namespace hr {
inline constexpr HResult ok = 0;
inline constexpr HResult sFalse = 1;
inline constexpr HResult notImpl = static_cast<HResult>(0x80004001u);
inline constexpr HResult fail = static_cast<HResult>(0x80004005u);
inline constexpr HResult outOfMemory = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult invalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult oleAdviseNotSupported = static_cast<HResult>(0x80040003u);
inline constexpr HResult dvFormatEtc = static_cast<HResult>(0x80040064u);
inline constexpr HResult dvTargetDevice = static_cast<HResult>(0x80040065u);
inline constexpr HResult dvLindex = static_cast<HResult>(0x80040068u);
inline constexpr HResult dvTymed = static_cast<HResult>(0x80040069u);
inline constexpr HResult dataSameFormatEtc = 0x00040130;
inline constexpr HResult clipboardCantOpen = static_cast<HResult>(0x800401D0u);
inline constexpr HResult dragDropDrop = 0x00040100;
inline constexpr HResult dragDropCancel = 0x00040101;
inline constexpr HResult dragDropUseDefaultCursors = 0x00040102;
}  // namespace hr

// How a medium holds its data; only global blocks exist here, the others are numbers to refuse.
namespace tymed {
inline constexpr std::uint32_t null = 0;
inline constexpr std::uint32_t hGlobal = 1;
inline constexpr std::uint32_t file = 2;
inline constexpr std::uint32_t iStream = 4;
inline constexpr std::uint32_t iStorage = 8;
inline constexpr std::uint32_t gdi = 16;
}  // namespace tymed

namespace dvAspect {
inline constexpr std::uint32_t content = 1;
}
namespace dataDir {
inline constexpr std::uint32_t get = 1;
inline constexpr std::uint32_t set = 2;
}  // namespace dataDir

// What a reader asks for. No device renders data here, so a request for one is a flag.
struct FormatEtc {
    ClipFormat format = 0;
    bool targetDevice = false;
    std::uint32_t aspect = dvAspect::content;
    std::int32_t index = -1;
    std::uint32_t tymed = tymed::hGlobal;
    friend bool operator==(const FormatEtc&, const FormatEtc&) = default;
};

// Data handed out: the block, and what keeps it alive for the one who handed it out.
struct Medium {
    std::uint32_t tymed = tymed::null;
    std::shared_ptr<const GlobalBlock> hGlobal;
    std::shared_ptr<const void> releaseObject;
};

// Gives the medium back: the block and its release object are let go.
void releaseMedium(Medium& medium);

// A source of data in one or more formats. Shared ownership stands for the reference count.
class DataObject {
public:
    virtual ~DataObject() = default;
    virtual HResult getData(const FormatEtc& format, Medium& out) = 0;
    virtual HResult getDataHere(const FormatEtc& format, Medium& inOut) = 0;
    virtual HResult queryGetData(const FormatEtc& format) = 0;
    // `in` null asks with no format.
    virtual HResult getCanonicalFormatEtc(const FormatEtc* in, FormatEtc& out) = 0;
    // With `release` the object takes the medium; without it, it would have to copy it.
    virtual HResult setData(const FormatEtc& format, Medium medium, bool release) = 0;
    // The formats offered in that direction, in order.
    virtual HResult enumFormatEtc(std::uint32_t direction, std::vector<FormatEtc>& out) = 0;
};

// A data object with no data: every request answers hr::dvFormatEtc. What an empty clipboard gives.
std::shared_ptr<DataObject> emptyDataObject();

}  // namespace os::msg
