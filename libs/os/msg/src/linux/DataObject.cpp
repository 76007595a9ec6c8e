#include "os/msg/DataObject.h"

#include <cstring>
#include <mutex>
#include <new>

namespace os::msg {
namespace {

struct FormatTable {
    std::mutex mutex;
    std::vector<std::string> names;  // names[i] is format firstRegistered + i
};

FormatTable& formatTable()
{
    static FormatTable table;
    return table;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

class EmptyDataObject final : public DataObject {
public:
    HResult getData(const FormatEtc&, Medium&) override { return hr::dvFormatEtc; }
    HResult getDataHere(const FormatEtc&, Medium&) override { return hr::dvFormatEtc; }
    HResult queryGetData(const FormatEtc&) override { return hr::dvFormatEtc; }
    HResult getCanonicalFormatEtc(const FormatEtc*, FormatEtc&) override { return hr::dvFormatEtc; }
    HResult setData(const FormatEtc&, Medium, bool) override { return hr::notImpl; }
    HResult enumFormatEtc(std::uint32_t, std::vector<FormatEtc>& out) override
    {
        out.clear();
        return hr::ok;
    }
};

}  // namespace

ClipFormat registerClipboardFormat(std::string_view name)
{
    if (name.empty())
        return 0;
    FormatTable& t = formatTable();
    std::lock_guard lock(t.mutex);
    for (std::size_t i = 0; i < t.names.size(); ++i) {
        if (sameName(t.names[i], name))
            return static_cast<ClipFormat>(cf::firstRegistered + i);
    }
    if (t.names.size() >= 0x10000u - cf::firstRegistered)
        return 0;
    t.names.emplace_back(name);
    return static_cast<ClipFormat>(cf::firstRegistered + t.names.size() - 1);
}

std::string clipboardFormatName(ClipFormat format)
{
    if (format < cf::firstRegistered)
        return {};
    FormatTable& t = formatTable();
    std::lock_guard lock(t.mutex);
    const std::size_t i = format - cf::firstRegistered;
    return i < t.names.size() ? t.names[i] : std::string{};
}

GlobalBlock GlobalBlock::allocate(std::size_t size, bool zeroed)
{
    GlobalBlock block;
    // A block of no bytes still exists, as a zero-byte allocation does.
    block.data_.reset(zeroed ? new (std::nothrow) std::byte[size == 0 ? 1 : size]()
                             : new (std::nothrow) std::byte[size == 0 ? 1 : size]);
    if (block.data_)
        block.size_ = size;
    return block;
}

GlobalBlock GlobalBlock::copyOf(std::span<const std::byte> bytes)
{
    GlobalBlock block = allocate(bytes.size(), false);
    if (block && !bytes.empty())
        std::memcpy(block.data(), bytes.data(), bytes.size());
    return block;
}

void releaseMedium(Medium& medium)
{
    medium.hGlobal.reset();
    medium.releaseObject.reset();
    medium.tymed = tymed::null;
}

std::shared_ptr<DataObject> emptyDataObject() { return std::make_shared<EmptyDataObject>(); }

}  // namespace os::msg
