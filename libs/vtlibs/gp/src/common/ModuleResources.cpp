#include "vt/gp/ModuleResources.h"

#include <stdexcept>

namespace VT::GP {

ModuleHandle getModuleHandle()
{
    static const ModuleHandle handle = os::res::ownModule();
    return handle;
}

NamedResourceTable& namedResourceTable()
{
    static NamedResourceTable table;
    return table;
}

NumberedResourceTable& numberedResourceTable()
{
    static NumberedResourceTable table;
    return table;
}

ResourceRange findNamedResource(vt::symbol name)
{
    const NamedResourceTable& table = namedResourceTable();
    const auto it = table.find(name);
    if (it == table.end())
        throw std::runtime_error("resource not found");
    return it->second;
}

ResourceRange findNumberedResource(vt::symbol type, std::uint16_t number)
{
    const NumberedResourceTable& table = numberedResourceTable();
    const auto it = table.find({type, number});
    if (it == table.end())
        throw std::runtime_error("resource not found");
    return it->second;
}

}  // namespace VT::GP
