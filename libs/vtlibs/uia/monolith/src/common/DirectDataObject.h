#pragma once
// The framework's own data object: the blocks of the formats it was given, each with the request
// it answers, handed to the clipboard or to a drag.
#include <memory>
#include <vector>

#include "os/msg/DataObject.h"

namespace VT::UIA {
class ClipBoardFormat;
}

namespace VT::UIA::DETAIL {

class DirectDataObject final : public os::msg::DataObject,
                               public std::enable_shared_from_this<DirectDataObject> {
public:
    // Holds the format's block when the format wrote one; otherwise nothing.
    explicit DirectDataObject(ClipBoardFormat& format);
    ~DirectDataObject() override;
    DirectDataObject(const DirectDataObject&) = delete;
    DirectDataObject& operator=(const DirectDataObject&) = delete;

    os::msg::HResult getData(const os::msg::FormatEtc& format, os::msg::Medium& out) override;
    os::msg::HResult getDataHere(const os::msg::FormatEtc& format, os::msg::Medium& inOut) override;
    os::msg::HResult queryGetData(const os::msg::FormatEtc& format) override;
    os::msg::HResult getCanonicalFormatEtc(const os::msg::FormatEtc* in, os::msg::FormatEtc& out) override;
    os::msg::HResult setData(const os::msg::FormatEtc& format, os::msg::Medium medium, bool release) override;
    os::msg::HResult enumFormatEtc(std::uint32_t direction, std::vector<os::msg::FormatEtc>& out) override;

    std::size_t entryCount() const { return entries_.size(); }

private:
    struct Entry {
        os::msg::FormatEtc format;
        os::msg::Medium medium;
    };
    os::msg::HResult lookup(const os::msg::FormatEtc& request, bool add, Entry*& found);

    std::vector<Entry> entries_;
};

}  // namespace VT::UIA::DETAIL
