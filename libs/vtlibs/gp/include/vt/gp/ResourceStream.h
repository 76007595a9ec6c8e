#pragma once
// A stream over a resource of the program, carrying its own resource storage.
#include <cstdint>
#include <memory>
#include <string>

#include "vt/gp/ResourceStorage.h"
#include "vt/gp/Stream.h"

namespace VT::GP {

class ResourceStream : public Stream {
public:
    ResourceStream() { setStorage(&m_resourceStorage); }

    bool open(ModuleHandle module, const std::string& name, const std::string& type,
              bool reportMissing = true)
    {
        return m_resourceStorage.openByName(module, name, type, reportMissing);
    }
    bool openById(ModuleHandle module, std::uint32_t number, const std::string& type)
    {
        return m_resourceStorage.openById(module, number, type);
    }
    ResourceStorage& getResourceStorage() { return m_resourceStorage; }

private:
    ResourceStorage m_resourceStorage;
};

// Resource `number` of `type` of the program, as a stream of the given byte order; null when the
// program lacks it (the failed lookup has been reported on the standard error stream).
std::unique_ptr<ResourceStream> openResourceStream(std::uint32_t number, const std::string& type,
                                                   std::int32_t byteOrder);

}  // namespace VT::GP
