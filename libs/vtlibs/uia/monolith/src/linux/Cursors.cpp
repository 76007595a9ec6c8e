// The cursor table: the system cursor of each cursor kind; and the pointer's place.
#include <array>

#include "common/WindowClasses.h"
#include "os/msg/Display.h"
#include "vt/uia/Cursors.h"

namespace VT::UIA::DETAIL {
namespace {

namespace idc = os::msg::idc;
// Kind 12 has none: it hides the pointer.
constexpr std::array<std::uint32_t, cursorKinds> systemCursors{
    idc::arrow,    idc::cross,  idc::hand,    idc::ibeam, idc::no, idc::sizeAll, idc::sizeNesw, idc::sizeNs,
    idc::sizeNwse, idc::sizeWe, idc::upArrow, idc::wait,  0,       idc::hand,    idc::hand,     idc::arrow,
    idc::arrow,
};

bool gLoaded = false;
std::array<os::msg::CursorHandle, cursorKinds> gCursors{};

}  // namespace

void loadCursorTable()
{
    if (gLoaded) {
        return;
    }
    for (int k = 0; k < cursorKinds; ++k) {
        if (systemCursors[k] != 0) {
            gCursors[k] = os::msg::loadCursor(systemCursors[k]);
        }
    }
    gLoaded = true;
}

os::msg::CursorHandle cursorOfKind(int kind) { return gCursors[kind >= 0 && kind < cursorKinds ? kind : 0]; }

}  // namespace VT::UIA::DETAIL

namespace VT::UIA {

static_assert(cursorKindCount == DETAIL::cursorKinds);

os::msg::CursorHandle getCursorOfKind(std::int32_t kind)
{
    // Before the framework's start-up the table is still empty, and an empty entry hides the pointer.
    DETAIL::loadCursorTable();
    return DETAIL::cursorOfKind(kind);
}

void setCursorPosition(GP::Point screen)
{
    os::msg::display().setPointer(os::msg::Point{screen.x, screen.y});
}

}  // namespace VT::UIA
