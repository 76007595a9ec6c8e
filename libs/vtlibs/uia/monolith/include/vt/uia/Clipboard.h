#pragma once
// Reading and writing the desktop's clipboard one format at a time, and reading a format from any
// data object (the clipboard's or a drag's).
#include "os/msg/DataObject.h"
#include "vt/uia/ClipBoardFormat.h"

namespace VT::UIA {

// False when the clipboard cannot be opened or does not hold the format, or the format refuses it.
bool readClipboard(ClipBoardFormat& format);
// Puts a data object of the format on the clipboard (one without data when the block could not be
// had).
void writeClipboard(ClipBoardFormat& format);

// False when the object does not offer the format in a memory block, or the format refuses it.
bool readDataObjectFormat(os::msg::DataObject& data, ClipBoardFormat& format);

}  // namespace VT::UIA
