#pragma once
// Keys of an X keyboard as the message core reports them: virtual-key codes, PC scan codes and
// the characters of key symbols.
#include <X11/Xlib.h>

#include <cstdint>

namespace os::x11 {

struct ScanCode {
    std::uint32_t code = 0;  // 8-bit PC scan code, 0 when the key has none
    bool extended = false;   // the key is one of the E0-prefixed keys
};

// X key codes are the kernel's input codes plus 8 on every current server.
ScanCode scanCodeOfKeycode(unsigned int keycode);
// 0 when no key has that scan code.
unsigned int keycodeOfScanCode(std::uint32_t code, bool extended);

// The virtual key for a key whose unshifted symbol is `sym` at `keycode` (NumLock applied to the
// keypad by the caller); 0 when there is none.
std::uint32_t virtualKeyOf(KeySym sym, unsigned int keycode);
// The X symbol a virtual key stands for on a US layout, NoSymbol when it has no single one.
KeySym symbolOfVirtualKey(std::uint32_t virtualKey);
bool isKeypadKeycode(unsigned int keycode);

// The character a symbol types, 0 for none. Dead keys give their spacing character and set `dead`.
char32_t characterOfSymbol(KeySym sym, bool* dead = nullptr);

// UTF-8 to UTF-16 units; malformed sequences become U+FFFD.
int toUtf16(const char* utf8, int length, char16_t* out, int capacity);

}  // namespace os::x11
