#pragma once
// The framework's event vocabulary: every event code, the payload record each one carries (on the
// sender's stack, for the length of the call), the modifier bits of input events and the key codes.
// Codes 100000..999999 belong to the widget library and are not listed here.
#include <cstdint>
#include <string>
#include <vector>

namespace VT::GP {
class Path;
}

namespace VT::UIA {

class EventTarget;
class EventTimer;
class HMenu;
class DeviceContext;
class DragDataHolder;

namespace EventCode {
inline constexpr std::int32_t Timer = 2;                     // TimerEventData
inline constexpr std::int32_t MouseButton = 1000;            // MouseEventData
inline constexpr std::int32_t MouseDrag = 1001;              // MouseEventData: x, y, modifiers
inline constexpr std::int32_t MouseMove = 1002;              // MouseEventData: x, y, modifiers
inline constexpr std::int32_t MouseWheel = 1003;             // WheelEventData
inline constexpr std::int32_t MouseEnter = 1004;             // MouseEventData: x, y, modifiers
inline constexpr std::int32_t MouseLeave = 1005;             // MouseEventData: x, y, modifiers
inline constexpr std::int32_t MouseRawMotion = 1006;         // RawMotionEventData
inline constexpr std::int32_t KeyDown = 1100;                // KeyEventData with firstPress
inline constexpr std::int32_t KeyUp = 1101;                  // KeyEventData
inline constexpr std::int32_t TextInput = 1102;              // TextEventData
inline constexpr std::int32_t ModifiersChanged = 1103;       // ModifiersEventData
inline constexpr std::int32_t DeadChar = 1104;               // TextEventData
inline constexpr std::int32_t Command = 1200;                // CommandEventData
inline constexpr std::int32_t MenuItemUpdate = 1201;         // MenuItemEventData
inline constexpr std::int32_t MenuPopup = 1202;              // MenuItemEventData with item -1
inline constexpr std::int32_t DragOver = 1300;               // DragEventData
inline constexpr std::int32_t Drop = 1301;                   // DragEventData (its first five fields)
inline constexpr std::int32_t DragLeave = 1303;              // no payload
inline constexpr std::int32_t DragFinished = 1304;           // DragFinishedEventData
inline constexpr std::int32_t WindowCreated = 1000000;       // no payload
inline constexpr std::int32_t WindowDestroyed = 1000001;     // no payload
inline constexpr std::int32_t Paint = 1000002;               // DeviceContext** of the window
inline constexpr std::int32_t Resized = 1000003;             // SizeStateEventData
inline constexpr std::int32_t Raised = 1000004;              // no payload
inline constexpr std::int32_t Activated = 1000005;           // no payload
inline constexpr std::int32_t Deactivated = 1000006;         // no payload
inline constexpr std::int32_t CaptureLost = 1000007;         // no payload
inline constexpr std::int32_t FocusIn = 1000008;             // no payload
inline constexpr std::int32_t FocusOut = 1000009;            // no payload
inline constexpr std::int32_t QuerySizeLimits = 1000010;     // SizeLimitsEventData
inline constexpr std::int32_t QueryPreferredSize = 1000011;  // SizeEventData
inline constexpr std::int32_t CloseRequest = 1000012;        // AllowEventData
inline constexpr std::int32_t AboutToShow = 1000013;         // no payload
inline constexpr std::int32_t DpiChanged = 1000015;          // ScaleEventData
inline constexpr std::int32_t AppActivated = 10000;          // no payload
inline constexpr std::int32_t AppDeactivated = 10001;        // no payload
inline constexpr std::int32_t QuitQuery = 10002;             // AllowEventData
inline constexpr std::int32_t OpenPath = 10003;              // OpenPathEventData
inline constexpr std::int32_t DisplayChanged =
    10005;  // the display-change lParam: width low, height high word
}  // namespace EventCode

// Command identifiers the framework itself gives meaning to.
namespace CommandId {
inline constexpr std::int32_t Quit = 30002;
}

// Modifier bits of input events; the Windows-key bit comes only together with one of the others.
namespace Modifier {
inline constexpr std::int32_t Shift = 0x10000000;
inline constexpr std::int32_t Ctrl = 0x20000000;
inline constexpr std::int32_t Alt = 0x40000000;
inline constexpr std::int32_t CapsLock = 0x02000000;
inline constexpr std::int32_t Windows = 0x01000000;
}  // namespace Modifier

// Key codes of key records: a printable key is the upper-case character it gives without
// modifiers; the named keys are below; Keypad marks a key of the numeric keypad.
namespace KeyCode {
inline constexpr std::int32_t Escape = 1;
inline constexpr std::int32_t Backspace = 2;
inline constexpr std::int32_t Tab = 3;
inline constexpr std::int32_t Enter = 5;
inline constexpr std::int32_t Insert = 8;
inline constexpr std::int32_t Delete = 9;
inline constexpr std::int32_t Home = 10;
inline constexpr std::int32_t End = 11;
inline constexpr std::int32_t PageUp = 12;
inline constexpr std::int32_t PageDown = 13;
inline constexpr std::int32_t Up = 14;
inline constexpr std::int32_t Down = 15;
inline constexpr std::int32_t Left = 16;
inline constexpr std::int32_t Right = 17;
inline constexpr std::int32_t NumLock = 18;
inline constexpr std::int32_t F1 = 0x10001;  // F1 + n - 1 is Fn, up to F12
inline constexpr std::int32_t F12 = 0x1000C;
inline constexpr std::int32_t Keypad = 0x800000;
}  // namespace KeyCode

namespace MouseButton {
inline constexpr std::int32_t Left = 1;
inline constexpr std::int32_t Right = 2;
inline constexpr std::int32_t Middle = 4;
}  // namespace MouseButton

namespace MouseAction {
inline constexpr std::int32_t Press = 1;
inline constexpr std::int32_t Release = 2;
inline constexpr std::int32_t DoubleClick = 3;
}  // namespace MouseAction

// Timer: the handle the timer's start answered and its rounded period.
struct TimerEventData {
    EventTimer* timer = nullptr;
    std::int32_t period = 0;
};

// Client coordinates in logical units; moves, enter and leave fill only x, y and modifiers.
struct MouseEventData {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t modifiers = 0;
    std::int32_t button = 0;
    std::int32_t action = 0;
};

// x, y in client pixels (not scaled); delta 120 per notch, positive away from the user; vertical
// is 0 while Shift turns the wheel into horizontal scrolling.
struct WheelEventData {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t modifiers = 0;
    std::int32_t delta = 0;
    std::int32_t vertical = 1;
};

struct RawMotionEventData {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t modifiers = 0;
    double dx = 0;
    double dy = 0;
};

// key: a KeyCode (with Keypad where it applies) ORed with the modifier bits; physicalKey: the code
// of the key's position, or -1; firstPress (key-down only): 1 for the first press, 0 for a repeat.
struct KeyEventData {
    std::int32_t key = 0;
    std::int32_t physicalKey = -1;
    std::uint8_t firstPress = 0;
};

struct TextEventData {
    std::string text;  // UTF-8
};

struct ModifiersEventData {
    std::int32_t modifiers = 0;
    std::int32_t reserved = 0;
};

struct CommandEventData {
    std::int32_t command = 0;  // the low 16 bits of the menu or accelerator identifier
};

struct MenuItemEventData {
    std::int32_t item = -1;  // -1: the whole menu
    HMenu* menu = nullptr;
};

// effect is the handler's answer; allowedEffects what the source permits. Handlers may add
// themselves to notifiedTargets and name the acceptingTarget.
struct DragEventData {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t modifiers = 0;
    DragDataHolder* data = nullptr;
    std::uint32_t effect = 0;
    std::uint32_t allowedEffects = 0;
    std::vector<EventTarget*> notifiedTargets;
    EventTarget* acceptingTarget = nullptr;
};

// The final effect of a drag this program started: 1 copy, 2 move, 4 link, 64 cancelled, 128 refused.
struct DragFinishedEventData {
    std::int32_t effect = 0;
};

// 0 restored or resized, 1 maximised, 2 minimised.
struct SizeStateEventData {
    std::int32_t state = 0;
};

// Filled by the handler, in logical client units; flags 1: the minimum is given, 2: the maximum.
struct SizeLimitsEventData {
    std::int32_t flags = 0;
    std::int32_t minWidth = 0;
    std::int32_t minHeight = 0;
    std::int32_t maxWidth = 0;
    std::int32_t maxHeight = 0;
};

struct SizeEventData {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// 1 on entry; a handler writes 0 to refuse.
struct AllowEventData {
    std::uint8_t allow = 1;
};

struct ScaleEventData {
    float scale = 1.0f;
};

struct OpenPathEventData {
    const VT::GP::Path* path = nullptr;
};

// The wheel delta of one notch.
constexpr std::int32_t getWheelDelta() { return 120; }

}  // namespace VT::UIA
