#pragma once
// System cursors and icons, named by their system numbers. A cursor handle is a value that names
// one shape for the life of the process; headless, nothing is drawn, and a display backend maps
// each handle to its own pointer shape (cursorId) and shows the cursor set on its thread.
#include <cstdint>

namespace os::msg {

class CursorHandle {
public:
    constexpr CursorHandle() = default;
    constexpr explicit CursorHandle(std::uintptr_t value) : value_(value) {}
    constexpr std::uintptr_t value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    friend constexpr bool operator==(CursorHandle, CursorHandle) = default;

private:
    std::uintptr_t value_ = 0;
};

class IconHandle {
public:
    constexpr IconHandle() = default;
    constexpr explicit IconHandle(std::uintptr_t value) : value_(value) {}
    constexpr std::uintptr_t value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    friend constexpr bool operator==(IconHandle, IconHandle) = default;

private:
    std::uintptr_t value_ = 0;
};

// The system cursors.
namespace idc {
inline constexpr std::uint32_t arrow = 32512;
inline constexpr std::uint32_t ibeam = 32513;
inline constexpr std::uint32_t wait = 32514;
inline constexpr std::uint32_t cross = 32515;
inline constexpr std::uint32_t upArrow = 32516;
inline constexpr std::uint32_t sizeNwse = 32642;
inline constexpr std::uint32_t sizeNesw = 32643;
inline constexpr std::uint32_t sizeWe = 32644;
inline constexpr std::uint32_t sizeNs = 32645;
inline constexpr std::uint32_t sizeAll = 32646;
inline constexpr std::uint32_t no = 32648;
inline constexpr std::uint32_t hand = 32649;
inline constexpr std::uint32_t appStarting = 32650;
inline constexpr std::uint32_t help = 32651;
}  // namespace idc

// The system icons.
namespace idi {
inline constexpr std::uint32_t application = 32512;
}

// The handle of a system cursor: the same handle for every load of one id. Null with lastError()
// invalidParameter for an id that names no system cursor.
CursorHandle loadCursor(std::uint32_t systemId);
// The system id a cursor handle names, 0 for null or a handle that names none.
std::uint32_t cursorId(CursorHandle cursor);

IconHandle loadIcon(std::uint32_t systemId);
std::uint32_t iconId(IconHandle icon);

// The calling thread's cursor: setCursor shows `cursor` (null hides the pointer) and answers the
// previous one.
CursorHandle setCursor(CursorHandle cursor);
CursorHandle currentCursor();

// A display backend shows the cursors set on the threads of its windows.
class CursorBackend {
public:
    virtual ~CursorBackend() = default;
    // Called on the thread that set the cursor.
    virtual void showCursor(CursorHandle cursor) = 0;
};
// Installs `backend` (not owned), or none again for nullptr; answers the previous one.
CursorBackend* setCursorBackend(CursorBackend* backend);

}  // namespace os::msg
