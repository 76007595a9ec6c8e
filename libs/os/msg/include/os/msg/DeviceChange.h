#pragma once
// The device-change message: wParam values and the byte layouts of the records lParam points to.
// Receivers parse these bytes (the interface class at offset 12, the UTF-16 name from offset 28),
// so the layouts are fixed.
#include <cstddef>
#include <cstdint>

#include "os/msg/Message.h"

namespace os::msg {

namespace dbt {
inline constexpr WParam devNodesChanged = 0x0007;
inline constexpr WParam deviceArrival = 0x8000;
inline constexpr WParam deviceQueryRemove = 0x8001;
inline constexpr WParam deviceQueryRemoveFailed = 0x8002;
inline constexpr WParam deviceRemovePending = 0x8003;
inline constexpr WParam deviceRemoveComplete = 0x8004;

inline constexpr std::uint32_t devTypOem = 0;
inline constexpr std::uint32_t devTypVolume = 2;
inline constexpr std::uint32_t devTypPort = 3;
inline constexpr std::uint32_t devTypDeviceInterface = 5;
inline constexpr std::uint32_t devTypHandle = 6;
}  // namespace dbt

struct DeviceBroadcastHeader {
    std::uint32_t size = 0;  // bytes of the whole record
    std::uint32_t deviceType = 0;
    std::uint32_t reserved = 0;
};

struct DeviceBroadcastVolume {
    DeviceBroadcastHeader header;
    std::uint32_t unitMask = 0;  // bit n: drive letter 'A' + n
    std::uint16_t flags = 0;
};

// Variable length: the NUL-terminated name continues past the end of the struct, within header.size.
struct DeviceBroadcastInterface {
    DeviceBroadcastHeader header;
    std::uint8_t classGuid[16] = {};  // the interface class GUID as it lies in memory
    char16_t name[1] = {};
};

static_assert(offsetof(DeviceBroadcastVolume, unitMask) == 12);
static_assert(offsetof(DeviceBroadcastInterface, classGuid) == 12);
static_assert(offsetof(DeviceBroadcastInterface, name) == 28);
static_assert(sizeof(DeviceBroadcastInterface) == 32);

}  // namespace os::msg
