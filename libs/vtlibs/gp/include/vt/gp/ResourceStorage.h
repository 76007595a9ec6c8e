#pragma once
// A read-only storage over a resource of the program: the module's resource, or failing that an
// entry of the module-resource tables. It owns the memory storage that views the bytes; the bytes
// themselves are never copied or freed. A lookup that fails writes "cannot resolve resource: "
// and the resource's name on the standard error stream, unless the caller looks up quietly.
#include <cstdint>
#include <memory>
#include <string>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/ModuleResources.h"
#include "vt/gp/Storage.h"

namespace VT::GP {

class ResourceStorage : public IStorage {
public:
    ResourceStorage();
    ~ResourceStorage() override;

    // Each open first lets go of what an earlier one opened; a failed open leaves the storage closed.
    // `reportMissing` false keeps the miss off the error stream, for look-ups whose miss is expected.
    bool openByName(ModuleHandle module, const std::string& name, const std::string& type,
                    bool reportMissing = true);
    // The module is asked for the number's low 16 bits.
    bool openById(ModuleHandle module, std::uint32_t number, const std::string& type);
    // False for null data.
    bool openOnMemory(const void* data, std::uint32_t size);
    void close();

    // The resource's size; 0 when closed.
    std::uint32_t getSize() const;

    using IStorage::seek;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    // Resource bytes are read-only: writes nothing, answers 0.
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t getPosition() override;
    void seek(std::int64_t offset, int origin) override;

private:
    bool openFound(const void* data, std::size_t size);

    std::unique_ptr<MemoryStorage> m_inner;
};

}  // namespace VT::GP
