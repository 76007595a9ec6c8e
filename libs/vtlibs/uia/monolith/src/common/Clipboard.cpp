#include "vt/uia/Clipboard.h"

#include <memory>

#include "DirectDataObject.h"
#include "os/msg/Clipboard.h"

namespace VT::UIA {

bool readDataObjectFormat(os::msg::DataObject& data, ClipBoardFormat& format)
{
    const os::msg::FormatEtc request{format.getFormatId()};
    if (data.queryGetData(request) != os::msg::hr::ok)
        return false;
    os::msg::Medium medium;
    if (data.getData(request, medium) != os::msg::hr::ok)
        return false;
    bool ok = false;
    if (medium.tymed == os::msg::tymed::hGlobal && medium.hGlobal)
        ok = format.read(*medium.hGlobal);
    os::msg::releaseMedium(medium);
    return ok;
}

bool readClipboard(ClipBoardFormat& format)
{
    std::shared_ptr<os::msg::DataObject> data;
    if (os::msg::clipboard().get(data) != os::msg::hr::ok || !data)
        return false;
    return readDataObjectFormat(*data, format);
}

void writeClipboard(ClipBoardFormat& format)
{
    os::msg::clipboard().set(std::make_shared<DETAIL::DirectDataObject>(format));
}

}  // namespace VT::UIA
