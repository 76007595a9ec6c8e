#include "os/msg/Cursor.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "os/core/Error.h"
#include "os/core/Thread.h"

namespace os::msg {
namespace {

constexpr std::array cursorIds{idc::arrow,    idc::ibeam,    idc::wait,        idc::cross,  idc::upArrow,
                               idc::sizeNwse, idc::sizeNesw, idc::sizeWe,      idc::sizeNs, idc::sizeAll,
                               idc::no,       idc::hand,     idc::appStarting, idc::help};
constexpr std::array iconIds{idi::application};

// Handle values keep clear of the ids themselves, so that an id passed as a handle names nothing.
constexpr std::uintptr_t cursorBase = 0x100000;
constexpr std::uintptr_t iconBase = 0x200000;

template <std::size_t N> bool known(const std::array<std::uint32_t, N>& ids, std::uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

template <std::size_t N>
std::uint32_t idOf(const std::array<std::uint32_t, N>& ids, std::uintptr_t base, std::uintptr_t value)
{
    if (value <= base) {
        return 0;
    }
    const auto id = static_cast<std::uint32_t>(value - base);
    return value - base == id && known(ids, id) ? id : 0;
}

thread_local CursorHandle tCursor{};
std::atomic<CursorBackend*> gBackend{nullptr};

}  // namespace

CursorHandle loadCursor(std::uint32_t systemId)
{
    if (!known(cursorIds, systemId)) {
        setLastError(error::invalidParameter);
        return {};
    }
    return CursorHandle{cursorBase + systemId};
}

std::uint32_t cursorId(CursorHandle cursor) { return idOf(cursorIds, cursorBase, cursor.value()); }

IconHandle loadIcon(std::uint32_t systemId)
{
    if (!known(iconIds, systemId)) {
        setLastError(error::invalidParameter);
        return {};
    }
    return IconHandle{iconBase + systemId};
}

std::uint32_t iconId(IconHandle icon) { return idOf(iconIds, iconBase, icon.value()); }

CursorHandle setCursor(CursorHandle cursor)
{
    const CursorHandle previous = tCursor;
    tCursor = cursor;
    if (CursorBackend* backend = gBackend.load()) {
        backend->showCursor(cursor);
    }
    return previous;
}

CursorHandle currentCursor() { return tCursor; }

CursorBackend* setCursorBackend(CursorBackend* backend) { return gBackend.exchange(backend); }

}  // namespace os::msg
