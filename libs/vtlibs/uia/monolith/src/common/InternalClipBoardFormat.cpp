#include "vt/uia/InternalClipBoardFormat.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>
#include <utility>

namespace VT::UIA {
namespace {

struct Values {
    std::uintptr_t first;
    std::uintptr_t second;
};

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, Values> entries;
    std::uint64_t lastHandle = 0;  // handles are never reused, so a stale one stays unknown
};

// Never destroyed: a block kept by a process-wide object may be let go after static destruction began.
HandleTable& table()
{
    static HandleTable* t = new HandleTable;
    return *t;
}

// Its address makes the format's name; it has no other use.
const char moduleMarker = 0;

}  // namespace

const std::string& internalFormatName()
{
    static const std::string name = [] {
        char digits[2 * sizeof(void*) + 1] = {};
        const auto address = reinterpret_cast<std::uintptr_t>(&moduleMarker);
        const auto end = std::to_chars(digits, digits + sizeof digits - 1, address, 16).ptr;
        return std::string("veltrano.") + "application.internalclipboardformat." + "0x" +
               std::string(digits, end);
    }();
    return name;
}

const std::uint16_t& internalFormatId()
{
    static const std::uint16_t id = os::msg::registerClipboardFormat(internalFormatName());
    return id;
}

std::uint64_t InternalClipBoardFormat::processTag()
{
    static const std::uint64_t tag = [] {
        std::random_device random;
        std::uint64_t t = 0;
        while (t == 0)
            t = (std::uint64_t(random()) << 32) ^ random();
        return t;
    }();
    return tag;
}

std::size_t InternalClipBoardFormat::liveHandles()
{
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries.size();
}

InternalClipBoardFormat::InternalClipBoardFormat() : RawDataClipBoardFormat(&internalFormatId()) {}

InternalClipBoardFormat::InternalClipBoardFormat(std::uintptr_t first, std::uintptr_t second)
    : InternalClipBoardFormat()
{
    setValues(first, second);
}

void InternalClipBoardFormat::setValues(std::uintptr_t first, std::uintptr_t second)
{
    first_ = first;
    second_ = second;
}

bool InternalClipBoardFormat::setData(const void* data, std::size_t size)
{
    if (!data || size < blockSize)
        return false;
    std::uint64_t tag = 0;
    std::uint64_t handle = 0;
    std::memcpy(&tag, data, 8);
    std::memcpy(&handle, static_cast<const std::byte*>(data) + 8, 8);
    if (tag != processTag())
        return false;
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find(handle);
    if (it == t.entries.end())
        return false;
    first_ = it->second.first;
    second_ = it->second.second;
    return true;
}

void InternalClipBoardFormat::getData(void* destination) const
{
    const std::uint64_t tag = processTag();
    std::memcpy(destination, &tag, 8);
    std::memcpy(static_cast<std::byte*>(destination) + 8, &handle_, 8);
}

os::msg::GlobalBlock InternalClipBoardFormat::write()
{
    os::msg::GlobalBlock block = os::msg::GlobalBlock::allocate(blockSize, false);
    if (!block)
        return block;
    HandleTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        handle_ = ++t.lastHandle;
        t.entries.emplace(handle_, Values{first_, second_});
    }
    const std::uint64_t handle = handle_;
    block.attach(std::shared_ptr<const void>(nullptr, [handle](const void*) {
        HandleTable& t = table();
        std::lock_guard lock(t.mutex);
        t.entries.erase(handle);
    }));
    getData(block.data());
    return block;
}

}  // namespace VT::UIA
