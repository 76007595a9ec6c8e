#include "vt/gp/ResourceStream.h"

namespace VT::GP {

std::unique_ptr<ResourceStream> openResourceStream(std::uint32_t number, const std::string& type,
                                                   std::int32_t byteOrder)
{
    auto stream = std::make_unique<ResourceStream>();
    if (!stream->openById(getModuleHandle(), number, type))
        return nullptr;
    stream->setByteOrder(byteOrder);
    return stream;
}

}  // namespace VT::GP
