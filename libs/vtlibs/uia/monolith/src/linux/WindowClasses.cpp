// The framework's window classes in the message core, each with the small procedure that answers
// its own messages before the common one.
#include "common/WindowClasses.h"

#include <array>

#include "common/Format.h"
#include "vt/gp/ModuleResources.h"

namespace VT::UIA::DETAIL {
namespace {

bool gRegistered = false;

os::msg::LResult framelessProc(os::msg::WindowHandle window, std::uint32_t message, os::msg::WParam wParam,
                               os::msg::LParam lParam)
{
    switch (message) {
    case os::msg::wm::ncCalcSize:
        // The client area covers the whole window.
        return wParam != 0 ? (os::msg::wvr::validRects | os::msg::wvr::redraw) : 0;
    case os::msg::wm::ncPaint:
        return 0;
    default:
        return commonWindowProc(window, message, wParam, lParam);
    }
}

os::msg::LResult overlayProc(os::msg::WindowHandle window, std::uint32_t message, os::msg::WParam wParam,
                             os::msg::LParam lParam)
{
    if (message == os::msg::wm::mouseActivate) {
        return os::msg::ma::noActivate;
    }
    return commonWindowProc(window, message, wParam, lParam);
}

struct KindSpec {
    const char* format;
    std::uint32_t style;
    os::msg::WindowProc proc;
};
constexpr std::array<KindSpec, WindowKind::Count> kinds{{
    {"VTNormalWindow{}", os::msg::cs::dblClks, &commonWindowProc},
    {"VTFramelessWindow{}", os::msg::cs::dblClks, &framelessProc},
    {"VTChildWindow{}", os::msg::cs::dblClks, &commonWindowProc},
    {"VTVSTChildWindow{}", os::msg::cs::ownDc | os::msg::cs::dblClks, &commonWindowProc},
    {"VTOverlayWindow{}", os::msg::cs::dblClks, &overlayProc},
}};

// Formed once, with the handle of the module the framework is linked into, so that two modules of
// one process never share a class.
const std::array<std::string, WindowKind::Count>& names()
{
    static const std::array<std::string, WindowKind::Count> n = [] {
        std::array<std::string, WindowKind::Count> out;
        for (int k = 0; k < WindowKind::Count; ++k) {
            out[k] = formatWithAddress(kinds[k].format, GP::getModuleHandle());
        }
        return out;
    }();
    return n;
}

}  // namespace

const std::string& windowClassName(int kind)
{
    return names()[kind >= 0 && kind < WindowKind::Count ? kind : WindowKind::Normal];
}

bool registerWindowClasses()
{
    if (gRegistered) {
        return true;
    }
    for (int k = 0; k < WindowKind::Count; ++k) {
        os::msg::WindowClass cls;
        cls.name = windowClassName(k);
        cls.proc = kinds[k].proc;
        cls.instance = GP::getModuleHandle();
        cls.style = kinds[k].style;
        cls.icon = os::msg::loadIcon(os::msg::idi::application);
        cls.cursor = os::msg::loadCursor(os::msg::idc::arrow);
        if (os::msg::registerClass(cls) == 0) {
            for (int undo = k - 1; undo >= 0; --undo) {
                os::msg::unregisterClass(windowClassName(undo));
            }
            return false;
        }
    }
    gRegistered = true;
    return true;
}

void unregisterWindowClasses()
{
    if (!gRegistered) {
        return;
    }
    gRegistered = false;
    for (int k = 0; k < WindowKind::Count; ++k) {
        os::msg::unregisterClass(windowClassName(k));
    }
}

bool windowClassesRegistered() { return gRegistered; }

}  // namespace VT::UIA::DETAIL
