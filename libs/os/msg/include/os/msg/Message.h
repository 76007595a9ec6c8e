#pragma once
// The message record of the per-thread queues and the message numbers the system routes, each with
// the number its Windows counterpart has.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace os::msg {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Names one window for its whole life; numbers are never reused within a process. The null handle
// names none.
class WindowHandle {
public:
    constexpr WindowHandle() = default;
    constexpr explicit WindowHandle(std::uintptr_t value) : value_(value) {}
    constexpr std::uintptr_t value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    friend constexpr bool operator==(WindowHandle, WindowHandle) = default;

private:
    std::uintptr_t value_ = 0;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

struct Message {
    WindowHandle window;
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::uint32_t time = 0;      // tick count (ms) when the message was queued or made
    Point point;                 // pointer position at that moment
    std::uint32_t keyState = 0;  // input messages of a display: ks:: bits as they were at that moment
};

// The modifier keys as an input message found them; valid marks a message that carries them.
namespace ks {
inline constexpr std::uint32_t shift = 0x1, control = 0x2, menu = 0x4, capital = 0x8, win = 0x10,
                               valid = 0x80000000;
}

// lParam of pointer messages: x in the low 16 bits, y in the next 16, both signed.
constexpr LParam makePointParam(std::int16_t x, std::int16_t y)
{
    return static_cast<LParam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16));
}
constexpr std::uint16_t lowWord(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t highWord(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }

namespace wm {
inline constexpr std::uint32_t null = 0x0000;
inline constexpr std::uint32_t create = 0x0001;
inline constexpr std::uint32_t destroy = 0x0002;
inline constexpr std::uint32_t move = 0x0003;
inline constexpr std::uint32_t size = 0x0005;
inline constexpr std::uint32_t activate = 0x0006;
inline constexpr std::uint32_t setFocus = 0x0007;
inline constexpr std::uint32_t killFocus = 0x0008;
inline constexpr std::uint32_t enable = 0x000A;
inline constexpr std::uint32_t setText = 0x000C;
inline constexpr std::uint32_t getText = 0x000D;
inline constexpr std::uint32_t paint = 0x000F;
inline constexpr std::uint32_t close = 0x0010;
inline constexpr std::uint32_t queryEndSession = 0x0011;
inline constexpr std::uint32_t quit = 0x0012;
inline constexpr std::uint32_t eraseBackground = 0x0014;
inline constexpr std::uint32_t showWindow = 0x0018;
inline constexpr std::uint32_t activateApp = 0x001C;
inline constexpr std::uint32_t cancelMode = 0x001F;
inline constexpr std::uint32_t setCursor = 0x0020;
inline constexpr std::uint32_t mouseActivate = 0x0021;
inline constexpr std::uint32_t childActivate = 0x0022;
inline constexpr std::uint32_t getMinMaxInfo = 0x0024;
inline constexpr std::uint32_t drawItem = 0x002B;
inline constexpr std::uint32_t measureItem = 0x002C;
inline constexpr std::uint32_t deleteItem = 0x002D;
inline constexpr std::uint32_t vkeyToItem = 0x002E;
inline constexpr std::uint32_t charToItem = 0x002F;
inline constexpr std::uint32_t compareItem = 0x0039;
inline constexpr std::uint32_t windowPosChanging = 0x0046;
inline constexpr std::uint32_t windowPosChanged = 0x0047;
inline constexpr std::uint32_t copyData = 0x004A;
inline constexpr std::uint32_t inputLangChange = 0x0051;
inline constexpr std::uint32_t displayChange = 0x007E;
inline constexpr std::uint32_t ncCreate = 0x0081;
inline constexpr std::uint32_t ncDestroy = 0x0082;
inline constexpr std::uint32_t ncCalcSize = 0x0083;
inline constexpr std::uint32_t ncHitTest = 0x0084;
inline constexpr std::uint32_t ncPaint = 0x0085;
inline constexpr std::uint32_t ncActivate = 0x0086;
inline constexpr std::uint32_t getDlgCode = 0x0087;
inline constexpr std::uint32_t ncMouseMove = 0x00A0;
inline constexpr std::uint32_t ncLButtonDown = 0x00A1;
inline constexpr std::uint32_t ncLButtonUp = 0x00A2;
inline constexpr std::uint32_t ncLButtonDblClk = 0x00A3;
inline constexpr std::uint32_t ncRButtonDown = 0x00A4;
inline constexpr std::uint32_t ncRButtonUp = 0x00A5;
inline constexpr std::uint32_t ncRButtonDblClk = 0x00A6;
inline constexpr std::uint32_t ncMButtonDown = 0x00A7;
inline constexpr std::uint32_t ncMButtonUp = 0x00A8;
inline constexpr std::uint32_t ncMButtonDblClk = 0x00A9;
inline constexpr std::uint32_t input = 0x00FF;
inline constexpr std::uint32_t keyDown = 0x0100;
inline constexpr std::uint32_t keyUp = 0x0101;
inline constexpr std::uint32_t character = 0x0102;
inline constexpr std::uint32_t deadChar = 0x0103;
inline constexpr std::uint32_t sysKeyDown = 0x0104;
inline constexpr std::uint32_t sysKeyUp = 0x0105;
inline constexpr std::uint32_t sysChar = 0x0106;
inline constexpr std::uint32_t sysDeadChar = 0x0107;
inline constexpr std::uint32_t command = 0x0111;
inline constexpr std::uint32_t sysCommand = 0x0112;
inline constexpr std::uint32_t timer = 0x0113;
inline constexpr std::uint32_t initMenu = 0x0116;
inline constexpr std::uint32_t initMenuPopup = 0x0117;
inline constexpr std::uint32_t mouseMove = 0x0200;
inline constexpr std::uint32_t lButtonDown = 0x0201;
inline constexpr std::uint32_t lButtonUp = 0x0202;
inline constexpr std::uint32_t lButtonDblClk = 0x0203;
inline constexpr std::uint32_t rButtonDown = 0x0204;
inline constexpr std::uint32_t rButtonUp = 0x0205;
inline constexpr std::uint32_t rButtonDblClk = 0x0206;
inline constexpr std::uint32_t mButtonDown = 0x0207;
inline constexpr std::uint32_t mButtonUp = 0x0208;
inline constexpr std::uint32_t mButtonDblClk = 0x0209;
inline constexpr std::uint32_t mouseWheel = 0x020A;
inline constexpr std::uint32_t parentNotify = 0x0210;
inline constexpr std::uint32_t captureChanged = 0x0215;
inline constexpr std::uint32_t powerBroadcast = 0x0218;
inline constexpr std::uint32_t deviceChange = 0x0219;
inline constexpr std::uint32_t imeChar = 0x0286;
inline constexpr std::uint32_t imeKeyDown = 0x0290;
inline constexpr std::uint32_t imeKeyUp = 0x0291;
inline constexpr std::uint32_t mouseLeave = 0x02A3;
inline constexpr std::uint32_t dpiChanged = 0x02E0;
inline constexpr std::uint32_t user = 0x0400;  // first private number of a window class
inline constexpr std::uint32_t app = 0x8000;   // first private number of an application
}  // namespace wm

// Where the pointer is, as wm::setCursor names it in the low word of lParam (the high word is the
// pointer message that caused it); wParam is the window under the pointer.
namespace ht {
inline constexpr std::uint16_t client = 1;
}

// Answers to wm::mouseActivate.
namespace ma {
inline constexpr LResult activate = 1;
inline constexpr LResult activateAndEat = 2;
inline constexpr LResult noActivate = 3;
inline constexpr LResult noActivateAndEat = 4;
}  // namespace ma

// Bits of the answer to wm::ncCalcSize with wParam non-zero.
namespace wvr {
inline constexpr LResult validRects = 0x0400;
inline constexpr LResult redraw = 0x0300;  // horizontal and vertical redraw
}  // namespace wvr

// wParam of wm::powerBroadcast.
namespace pbt {
inline constexpr WParam apmSuspend = 4;
inline constexpr WParam apmResumeSuspend = 7;
}  // namespace pbt

}  // namespace os::msg

template <> struct std::hash<os::msg::WindowHandle> {
    std::size_t operator()(os::msg::WindowHandle w) const noexcept
    {
        return std::hash<std::uintptr_t>{}(w.value());
    }
};
