// The framework's key codes from virtual keys and scan codes, following the keyboard layout.
#include <array>
#include <cwctype>

#include "linux/WindowImplWin32.h"
#include "os/msg/Display.h"
#include "vt/uia/EventCode.h"

namespace VT::UIA::DETAIL {
namespace {

namespace vk = os::msg::vk;

struct Tables {
    std::array<std::int32_t, 256> scan{};
    std::array<std::int32_t, 256> virtualKeys{};
    std::array<std::int32_t, 256> fixedVirtualKeys{};
};

Tables& tables()
{
    static Tables t;
    return t;
}

char16_t upper(char16_t c) { return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c))); }

// The character a key gives without modifiers, upper-cased: the last of several, the first of a dead key.
std::int32_t layoutCharacter(std::uint32_t virtualKey, std::uint32_t scanCode)
{
    char16_t text[10];
    const int n = os::msg::display().keyText(virtualKey, scanCode, text, 10);
    if (n == 0) {
        return -1;
    }
    return upper(n > 0 ? text[n - 1] : text[0]);
}

}  // namespace

void rebuildLayoutKeys()
{
    Tables& t = tables();
    t.virtualKeys = t.fixedVirtualKeys;
    os::msg::Display& display = os::msg::display();
    for (std::uint32_t v = 0; v < 256; ++v) {
        if (t.virtualKeys[v] == -1) {
            t.virtualKeys[v] = layoutCharacter(v, display.scanCodeOf(v));
        }
    }
    // Nothing here leaves a dead key pending: the display's look-ups carry no keyboard state.
}

void buildKeyTables()
{
    Tables& t = tables();
    t.scan.fill(-1);
    t.virtualKeys.fill(-1);
    const std::pair<int, std::int32_t> scanEntries[] = {
        {0x01, 1},    {0x0C, 0x2D},     {0x0D, 0x3D},     {0x0E, 2},        {0x0F, 3},
        {0x1A, 0x5B}, {0x1B, 0x5D},     {0x1C, 5},        {0x27, 0x3B},     {0x28, 0x22},
        {0x29, 0x7E}, {0x2B, 0x5C},     {0x33, 0x2C},     {0x34, 0x2E},     {0x35, 0x2F},
        {0x39, 0x20}, {0x57, 0x1000B},  {0x58, 0x1000C},  {0x47, 10},       {0x48, 14},
        {0x49, 12},   {0x4B, 16},       {0x4D, 17},       {0x4F, 11},       {0x50, 15},
        {0x51, 13},   {0x52, 8},        {0x53, 9},        {0xB5, 0x80002F}, {0xB7, 0x80002A},
        {0xC5, 18},   {0xCA, 0x80002D}, {0xCE, 0x80002B}, {0xD3, 0x80002C},
    };
    for (const auto& [code, key] : scanEntries) {
        t.scan[static_cast<std::size_t>(code)] = key;
    }
    const char digits[] = "1234567890";
    for (int i = 0; i < 10; ++i) {
        t.scan[static_cast<std::size_t>(0x02 + i)] = digits[i];
    }
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int rowStart[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i]; ++i) {
            t.scan[static_cast<std::size_t>(rowStart[r] + i)] = rows[r][i];
        }
    }
    for (int i = 0; i < 10; ++i) {
        t.scan[static_cast<std::size_t>(0x3B + i)] = KeyCode::F1 + i;
    }
    // Keypad digits at their positions with the keypad bit: 7 8 9 / 4 5 6 / 1 2 3 / 0.
    const std::pair<int, int> pad[] = {{0xC7, 7}, {0xC8, 8}, {0xC9, 9}, {0xCB, 4}, {0xCC, 5},
                                       {0xCD, 6}, {0xCF, 1}, {0xD0, 2}, {0xD1, 3}, {0xD2, 0}};
    for (const auto& [code, digit] : pad) {
        t.scan[static_cast<std::size_t>(code)] = 0x800030 + digit;
    }

    const std::pair<std::uint32_t, std::int32_t> fixed[] = {
        {vk::back, 2},
        {vk::tab, 3},
        {vk::enter, 5},
        {vk::escape, 1},
        {vk::prior, 12},
        {vk::next, 13},
        {vk::end, 11},
        {vk::home, 10},
        {vk::left, 16},
        {vk::up, 14},
        {vk::right, 17},
        {vk::down, 15},
        {vk::insert, 8},
        {vk::del, 9},
        {vk::multiply, 0x80002A},
        {vk::add, 0x80002B},
        {vk::subtract, 0x80002D},
        {vk::decimal, 0x80002C},
        {vk::divide, 0x80002F},
        {vk::numlock, 18},
    };
    for (const auto& [v, key] : fixed) {
        t.virtualKeys[v] = key;
    }
    for (std::uint32_t i = 0; i < 10; ++i) {
        t.virtualKeys[vk::numpad0 + i] = static_cast<std::int32_t>(0x800030 + i);
    }
    for (std::uint32_t i = 0; i < 12; ++i) {
        t.virtualKeys[vk::f1 + i] = KeyCode::F1 + static_cast<std::int32_t>(i);
    }
    t.fixedVirtualKeys = t.virtualKeys;
    rebuildLayoutKeys();
}

std::int32_t translateKey(std::uint32_t virtualKey, os::msg::LParam lParam, std::int32_t& physical,
                          bool store)
{
    Tables& t = tables();
    std::int32_t key = virtualKey < 256 ? t.virtualKeys[virtualKey] : -1;
    const std::uint32_t scanCode = (static_cast<std::uint32_t>(lParam) >> 16) & 0xFF;
    const bool extended = (lParam & os::msg::kf::extended) != 0;
    if (key == -1) {
        const std::int32_t c = layoutCharacter(virtualKey, scanCode | (extended ? 0x100 : 0));
        key = c == -1 ? 0 : c;
        if (store && virtualKey < 256) {
            t.virtualKeys[virtualKey] = key;
        }
    }
    bool keypad = false;
    if (virtualKey == vk::enter) {
        keypad = extended;
    } else if ((virtualKey >= 0x21 && virtualKey <= 0x28) || virtualKey == 0x2D || virtualKey == 0x2E) {
        keypad = !extended;
    } else if (virtualKey >= 0x60 && virtualKey <= 0x6F) {
        keypad = true;
    }
    if (keypad) {
        key |= KeyCode::Keypad;
    }
    physical = t.scan[(scanCode + (keypad ? 0x80 : 0)) & 0xFF];
    return key | getModifiers();
}

std::int32_t getModifiers()
{
    os::msg::Display& d = os::msg::display();
    std::int32_t m = 0;
    if (d.keyDown(vk::shift)) {
        m |= Modifier::Shift;
    }
    if (d.keyDown(vk::control)) {
        m |= Modifier::Ctrl;
    }
    if (d.keyDown(vk::menu)) {
        m |= Modifier::Alt;
    }
    if (d.keyToggled(vk::capital)) {
        m |= Modifier::CapsLock;
    }
    if (m != 0 && (d.keyDown(vk::lwin) || d.keyDown(vk::rwin))) {
        m |= Modifier::Windows;
    }
    return m;
}

}  // namespace VT::UIA::DETAIL
