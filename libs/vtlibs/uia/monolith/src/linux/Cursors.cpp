// The cursor table: the system cursor of each cursor kind.
#include <array>

#include "common/WindowClasses.h"

namespace VT::UIA::DETAIL {
namespace {

namespace idc = os::msg::idc;
// Kind 12 has none: it hides the pointer.
constexpr std::array<std::uint32_t, cursorKinds> kSystemCursors{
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
        if (kSystemCursors[k] != 0) {
            gCursors[k] = os::msg::loadCursor(kSystemCursors[k]);
        }
    }
    gLoaded = true;
}

os::msg::CursorHandle cursorOfKind(int kind) { return gCursors[kind >= 0 && kind < cursorKinds ? kind : 0]; }

}  // namespace VT::UIA::DETAIL
