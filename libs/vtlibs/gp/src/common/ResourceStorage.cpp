#include "vt/gp/ResourceStorage.h"

#include <exception>
#include <iostream>
#include <limits>

namespace VT::GP {

ResourceStorage::ResourceStorage() = default;
ResourceStorage::~ResourceStorage() = default;

void ResourceStorage::close()
{
    m_inner.reset();
    m_openMode = modeNone;
    m_state = stateClosed;
}

bool ResourceStorage::openOnMemory(const void* data, std::uint32_t size)
{
    close();
    if (data == nullptr)
        return false;
    auto inner = std::make_unique<MemoryStorage>();
    inner->openOnMemory(data, size);
    m_inner = std::move(inner);
    m_openMode = modeRead;
    m_state = m_inner->getState();
    return isReadyForTransfer();
}

bool ResourceStorage::openFound(const void* data, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        return false;
    return openOnMemory(data, static_cast<std::uint32_t>(size));
}

bool ResourceStorage::openByName(ModuleHandle module, const std::string& name, const std::string& type,
                                 bool reportMissing)
{
    close();
    if (const auto found = os::res::findResource(module, name, type)) {
        if (openFound(found->data(), found->size()))
            return true;
    }
    try {
        const ResourceRange range = findNamedResource(vt::symbol(name));
        return openOnMemory(range.data, range.size);
    } catch (const std::exception&) {
        if (reportMissing)
            std::cerr << "cannot resolve resource: " << name << std::endl;
        return false;
    }
}

bool ResourceStorage::openById(ModuleHandle module, std::uint32_t number, const std::string& type)
{
    close();
    const auto low = static_cast<std::uint16_t>(number & 0xFFFF);
    if (const auto found = os::res::findResource(module, low, type)) {
        if (openFound(found->data(), found->size()))
            return true;
    }
    try {
        const ResourceRange range = findNumberedResource(vt::symbol(type), low);
        return openOnMemory(range.data, range.size);
    } catch (const std::exception&) {
        std::cerr << "cannot resolve resource: " << type << " " << number << std::endl;
        return false;
    }
}

std::uint32_t ResourceStorage::getSize() const { return m_inner ? m_inner->getSize() : 0; }

std::uint32_t ResourceStorage::read(void* buffer, std::uint32_t count)
{
    if (!isReadyForTransfer() || !m_inner)
        return 0;
    const std::uint32_t got = m_inner->read(buffer, count);
    m_state = m_inner->getState();
    return got;
}

std::uint32_t ResourceStorage::write(const void*, std::uint32_t) { return 0; }

std::int64_t ResourceStorage::getPosition()
{
    if (!isOpen() || !m_inner)
        return -1;
    return m_inner->getPosition();
}

void ResourceStorage::seek(std::int64_t offset, int origin)
{
    if (origin == originCurrent && !isReadyForTransfer())
        return;
    if (!m_inner)
        return;
    m_inner->seek(offset, origin);
    m_state = m_inner->getState();
}

}  // namespace VT::GP
