#include "Keyboard.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "os/msg/Display.h"

namespace os::x11 {
namespace {

namespace vk = msg::vk;

// Kernel input codes of the keys whose PC scan code is E0-prefixed or not equal to the code.
struct ExtendedKey {
    unsigned int input;
    std::uint32_t scan;
};
constexpr ExtendedKey kExtended[] = {
    {96, 0x1C},   // keypad Enter
    {97, 0x1D},   // right Ctrl
    {98, 0x35},   // keypad slash
    {99, 0x37},   // Print Screen
    {100, 0x38},  // right Alt
    {102, 0x47}, {103, 0x48}, {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50},
    {109, 0x51}, {110, 0x52}, {111, 0x53}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
};

struct SymbolKey {
    KeySym sym;
    std::uint32_t vk;
};
constexpr SymbolKey kSymbols[] = {
    {XK_BackSpace, vk::back},
    {XK_Tab, vk::tab},
    {XK_ISO_Left_Tab, vk::tab},
    {XK_Clear, vk::clear},
    {XK_Return, vk::enter},
    {XK_KP_Enter, vk::enter},
    {XK_Pause, vk::pause},
    {XK_Scroll_Lock, vk::scroll},
    {XK_Escape, vk::escape},
    {XK_Delete, vk::del},
    {XK_Home, vk::home},
    {XK_Left, vk::left},
    {XK_Up, vk::up},
    {XK_Right, vk::right},
    {XK_Down, vk::down},
    {XK_Prior, vk::prior},
    {XK_Next, vk::next},
    {XK_End, vk::end},
    {XK_Insert, vk::insert},
    {XK_Print, vk::snapshot},
    {XK_Menu, vk::apps},
    {XK_Num_Lock, vk::numlock},
    {XK_Caps_Lock, vk::capital},
    {XK_Shift_L, vk::shift},
    {XK_Shift_R, vk::shift},
    {XK_Control_L, vk::control},
    {XK_Control_R, vk::control},
    {XK_Alt_L, vk::menu},
    {XK_Alt_R, vk::menu},
    {XK_Meta_L, vk::menu},
    {XK_Meta_R, vk::menu},
    {XK_ISO_Level3_Shift, vk::menu},
    {XK_Super_L, vk::lwin},
    {XK_Super_R, vk::rwin},
    {XK_space, vk::space},
    {XK_KP_Space, vk::space},
    {XK_KP_Multiply, vk::multiply},
    {XK_KP_Add, vk::add},
    {XK_KP_Separator, vk::separator},
    {XK_KP_Subtract, vk::subtract},
    {XK_KP_Decimal, vk::decimal},
    {XK_KP_Divide, vk::divide},
    {XK_KP_Home, vk::home},
    {XK_KP_Left, vk::left},
    {XK_KP_Up, vk::up},
    {XK_KP_Right, vk::right},
    {XK_KP_Down, vk::down},
    {XK_KP_Prior, vk::prior},
    {XK_KP_Next, vk::next},
    {XK_KP_End, vk::end},
    {XK_KP_Begin, vk::clear},
    {XK_KP_Insert, vk::insert},
    {XK_KP_Delete, vk::del},
    {XK_minus, vk::oemMinus},
    {XK_equal, vk::oemPlus},
    {XK_plus, vk::oemPlus},
    {XK_bracketleft, vk::oem4},
    {XK_bracketright, vk::oem6},
    {XK_semicolon, vk::oem1},
    {XK_apostrophe, vk::oem7},
    {XK_grave, vk::oem3},
    {XK_backslash, vk::oem5},
    {XK_comma, vk::oemComma},
    {XK_period, vk::oemPeriod},
    {XK_slash, vk::oem2},
    {XK_less, vk::oem102},
};

// Where a layout puts a symbol of its own, the key keeps the code it has on a US keyboard.
struct PositionKey {
    std::uint32_t scan;
    std::uint32_t vk;
};
constexpr PositionKey kPositions[] = {
    {0x0C, vk::oemMinus}, {0x0D, vk::oemPlus},   {0x1A, vk::oem4}, {0x1B, vk::oem6},
    {0x27, vk::oem1},     {0x28, vk::oem7},      {0x29, vk::oem3}, {0x2B, vk::oem5},
    {0x33, vk::oemComma}, {0x34, vk::oemPeriod}, {0x35, vk::oem2}, {0x56, vk::oem102},
};

struct DeadKey {
    KeySym sym;
    char32_t spacing;
};
constexpr DeadKey kDead[] = {
    {XK_dead_grave, U'`'},          {XK_dead_acute, U'\u00B4'},
    {XK_dead_circumflex, U'^'},     {XK_dead_tilde, U'~'},
    {XK_dead_macron, U'\u00AF'},    {XK_dead_breve, U'\u02D8'},
    {XK_dead_abovedot, U'\u02D9'},  {XK_dead_diaeresis, U'\u00A8'},
    {XK_dead_abovering, U'\u02DA'}, {XK_dead_doubleacute, U'\u02DD'},
    {XK_dead_caron, U'\u02C7'},     {XK_dead_cedilla, U'\u00B8'},
    {XK_dead_ogonek, U'\u02DB'},
};

}  // namespace

ScanCode scanCodeOfKeycode(unsigned int keycode)
{
    if (keycode < 8) {
        return {};
    }
    const unsigned int input = keycode - 8;
    for (const ExtendedKey& k : kExtended) {
        if (k.input == input) {
            return {k.scan, true};
        }
    }
    if (input == 119) {  // Pause
        return {0x45, false};
    }
    if (input >= 1 && input <= 88) {
        return {input, false};
    }
    if (input >= 183 && input <= 194) {  // F13..F24
        return {0x64 + (input - 183), false};
    }
    return {};
}

unsigned int keycodeOfScanCode(std::uint32_t code, bool extended)
{
    if (extended) {
        for (const ExtendedKey& k : kExtended) {
            if (k.scan == code) {
                return k.input + 8;
            }
        }
        return 0;
    }
    if (code >= 1 && code <= 88) {
        return code + 8;
    }
    if (code >= 0x64 && code <= 0x6F) {
        return 183 + (code - 0x64) + 8;
    }
    return 0;
}

bool isKeypadKeycode(unsigned int keycode)
{
    const unsigned int input = keycode - 8;
    return keycode >= 8 && ((input >= 71 && input <= 83) || input == 55 || input == 96 || input == 98);
}

std::uint32_t virtualKeyOf(KeySym sym, unsigned int keycode)
{
    if (sym >= XK_a && sym <= XK_z) {
        return static_cast<std::uint32_t>('A' + (sym - XK_a));
    }
    if (sym >= XK_A && sym <= XK_Z) {
        return static_cast<std::uint32_t>('A' + (sym - XK_A));
    }
    if (sym >= XK_0 && sym <= XK_9) {
        return static_cast<std::uint32_t>('0' + (sym - XK_0));
    }
    if (sym >= XK_KP_0 && sym <= XK_KP_9) {
        return vk::numpad0 + static_cast<std::uint32_t>(sym - XK_KP_0);
    }
    if (sym >= XK_F1 && sym <= XK_F24) {
        return vk::f1 + static_cast<std::uint32_t>(sym - XK_F1);
    }
    for (const SymbolKey& k : kSymbols) {
        if (k.sym == sym) {
            return k.vk;
        }
    }
    const ScanCode scan = scanCodeOfKeycode(keycode);
    if (!scan.extended) {
        for (const PositionKey& p : kPositions) {
            if (p.scan == scan.code) {
                return p.vk;
            }
        }
    }
    return 0;
}

KeySym symbolOfVirtualKey(std::uint32_t virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return XK_a + (virtualKey - 'A');
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        return XK_0 + (virtualKey - '0');
    }
    if (virtualKey >= vk::numpad0 && virtualKey <= vk::numpad0 + 9) {
        return XK_KP_0 + (virtualKey - vk::numpad0);
    }
    if (virtualKey >= vk::f1 && virtualKey <= vk::f24) {
        return XK_F1 + (virtualKey - vk::f1);
    }
    for (const SymbolKey& k : kSymbols) {
        if (k.vk == virtualKey) {
            return k.sym;
        }
    }
    return NoSymbol;
}

char32_t characterOfSymbol(KeySym sym, bool* dead)
{
    if (dead) {
        *dead = false;
    }
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) {
        return static_cast<char32_t>(sym);
    }
    if ((sym & 0xFF000000) == 0x01000000) {
        const char32_t c = static_cast<char32_t>(sym & 0x00FFFFFF);
        return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) ? c : 0;
    }
    if (sym >= XK_KP_0 && sym <= XK_KP_9) {
        return U'0' + static_cast<char32_t>(sym - XK_KP_0);
    }
    switch (sym) {
    case XK_BackSpace:
        return U'\b';
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return U'\t';
    case XK_Return:
    case XK_KP_Enter:
        return U'\r';
    case XK_Escape:
        return 0x1B;
    case XK_KP_Space:
        return U' ';
    case XK_KP_Multiply:
        return U'*';
    case XK_KP_Add:
        return U'+';
    case XK_KP_Subtract:
        return U'-';
    case XK_KP_Decimal:
        return U'.';
    case XK_KP_Divide:
        return U'/';
    case XK_KP_Separator:
        return U',';
    case XK_EuroSign:
        return U'\u20AC';
    default:
        break;
    }
    for (const DeadKey& d : kDead) {
        if (d.sym == sym) {
            if (dead) {
                *dead = true;
            }
            return d.spacing;
        }
    }
    return 0;
}

int toUtf16(const char* utf8, int length, char16_t* out, int capacity)
{
    int n = 0;
    auto put = [&](char32_t c) {
        if (c >= 0x10000) {
            if (n + 2 > capacity) {
                return false;
            }
            c -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            if (n + 1 > capacity) {
                return false;
            }
            out[n++] = static_cast<char16_t>(c);
        }
        return true;
    };
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    int i = 0;
    while (i < length) {
        const unsigned char b = s[i];
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            extra = -1;
        }
        bool ok = extra >= 0 && i + extra < length;
        for (int k = 1; ok && k <= extra; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            if (!put(0xFFFD)) {
                break;
            }
            ++i;
            continue;
        }
        if (!put(c)) {
            break;
        }
        i += extra + 1;
    }
    return n;
}

}  // namespace os::x11
