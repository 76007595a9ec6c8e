#pragma once
// Parsers of device replies (untrusted): they read only within the bytes the reply holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vt/usb/USBDeviceInfo.h"

namespace VT::VHL2 {

// Device descriptors are read by the platform layer's parser (os/usb/Descriptors.h), whose
// deviceDescriptorFields asks only for the 18 bytes.

// Room for the longest string descriptor (255 bytes) and a terminating unit.
inline constexpr std::size_t stringReplyRoom = 258;

// The text of a string descriptor reply: the UTF-16 units after the 2 header bytes, ending at the
// first 0 unit, at bLength and at the end of the reply, converted to UTF-8 with invalid sequences
// dropped. False (and an empty text) for a reply shorter than 4 bytes.
bool parseStringDescriptor(const std::uint8_t* reply, std::size_t count, std::string& text);

// A device-interface change record: the interface class (16 bytes at offset 12, in memory order)
// and the name, UTF-16 from offset 28, ending at its first 0 unit or at `size` bytes. False for a
// record too short to hold the class.
bool parseInterfaceBroadcast(const std::uint8_t* record, std::size_t size, os::usb::Guid& interfaceClass,
                             std::u16string& name);

// A UTF-16 text that ends at its first 0 unit or at the end of its buffer, in UTF-8.
std::string textWithin(const char16_t* buffer, std::size_t units);

}  // namespace VT::VHL2
