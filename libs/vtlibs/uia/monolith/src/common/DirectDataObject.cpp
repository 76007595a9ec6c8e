#include "DirectDataObject.h"

#include "os/msg/Ole.h"
#include "vt/uia/ClipBoardFormat.h"

namespace VT::UIA::DETAIL {

namespace hr = os::msg::hr;
namespace tymed = os::msg::tymed;

DirectDataObject::DirectDataObject(ClipBoardFormat& format)
{
    os::msg::oleInitialize();
    os::msg::GlobalBlock block = format.write();
    if (!block)
        return;
    Entry entry;
    entry.format =
        os::msg::FormatEtc{format.getFormatId(), false, os::msg::dvAspect::content, -1, tymed::hGlobal};
    entry.medium.tymed = tymed::hGlobal;
    entry.medium.hGlobal = std::make_shared<const os::msg::GlobalBlock>(std::move(block));
    entries_.push_back(std::move(entry));
}

DirectDataObject::~DirectDataObject()
{
    for (Entry& e : entries_)
        os::msg::releaseMedium(e.medium);
    os::msg::oleUninitialize();
}

os::msg::HResult DirectDataObject::lookup(const os::msg::FormatEtc& request, bool add, Entry*& found)
{
    found = nullptr;
    if (request.targetDevice)
        return hr::dvTargetDevice;
    for (Entry& e : entries_) {
        if (e.format.format != request.format || e.format.aspect != request.aspect ||
            e.format.index != request.index)
            continue;
        if (add || (e.format.tymed & request.tymed) != 0) {
            found = &e;
            return hr::ok;
        }
        return hr::dvTymed;
    }
    if (!add)
        return hr::dvFormatEtc;
    entries_.push_back(Entry{request, {}});
    found = &entries_.back();
    return hr::ok;
}

os::msg::HResult DirectDataObject::getData(const os::msg::FormatEtc& format, os::msg::Medium& out)
{
    Entry* e = nullptr;
    if (const os::msg::HResult r = lookup(format, false, e); r != hr::ok)
        return r;
    out = e->medium;
    // The caller's release then lets go of this object, which keeps owning the block.
    if (!out.releaseObject && out.tymed != tymed::iStream && out.tymed != tymed::iStorage)
        out.releaseObject = weak_from_this().lock();
    return hr::ok;
}

os::msg::HResult DirectDataObject::getDataHere(const os::msg::FormatEtc&, os::msg::Medium&)
{
    return hr::dvFormatEtc;
}

os::msg::HResult DirectDataObject::queryGetData(const os::msg::FormatEtc& format)
{
    Entry* e = nullptr;
    return lookup(format, false, e);
}

os::msg::HResult DirectDataObject::getCanonicalFormatEtc(const os::msg::FormatEtc* in,
                                                         os::msg::FormatEtc& out)
{
    if (!in)
        return hr::dvFormatEtc;
    out = *in;
    out.targetDevice = false;
    return in->index == -1 ? hr::dataSameFormatEtc : hr::dvLindex;
}

os::msg::HResult DirectDataObject::setData(const os::msg::FormatEtc& format, os::msg::Medium medium,
                                           bool release)
{
    if (!release)
        return hr::notImpl;
    Entry* e = nullptr;
    if (const os::msg::HResult r = lookup(format, true, e); r != hr::ok)
        return r;
    os::msg::releaseMedium(e->medium);
    // A medium whose release object is this object would keep it alive for ever.
    if (medium.releaseObject.get() == static_cast<const void*>(this))
        medium.releaseObject.reset();
    e->format.tymed = medium.tymed;
    e->medium = std::move(medium);
    return hr::ok;
}

os::msg::HResult DirectDataObject::enumFormatEtc(std::uint32_t direction,
                                                 std::vector<os::msg::FormatEtc>& out)
{
    out.clear();
    if (direction != os::msg::dataDir::get || entries_.empty())
        return hr::notImpl;
    for (const Entry& e : entries_)
        out.push_back(e.format);
    return hr::ok;
}

}  // namespace VT::UIA::DETAIL
