#pragma once
// Opening a web address or a document with the program the user chose for it.

namespace VT::UIA {

// False for a null text, or when the desktop cannot be asked; does not wait for the opened program.
bool openWithShell(const char* text);

}  // namespace VT::UIA
