#pragma once
// Device-change notification: one hidden window of the UI thread receives device-interface
// arrivals and removals and volume arrivals and removals, and hands them to the registered
// listeners on that thread. Listeners are added only while notifications are active; a listener
// may remove itself at any time, also from inside its own call.
#include <cstdint>

#include "os/msg/DeviceChange.h"
#include "os/msg/Message.h"

namespace VT::GP {

// Not owned by the list and never deleted through it.
class DeviceNotificationListener {
public:
    virtual void preDeviceInterfaceChange(bool removed) = 0;
    // `record` is valid during the call only.
    virtual void onDeviceInterfaceChange(bool removed, const os::msg::DeviceBroadcastInterface* record) = 0;
    // `driveLetter` points to one upper-case letter, valid during the call only.
    virtual void onVolumeChange(bool removed, const char* driveLetter) = 0;

protected:
    ~DeviceNotificationListener() = default;
};

// Creates the window unless it exists; true when notifications are active afterwards. The calling
// thread owns the window: its message loop delivers the changes, and it is the one to stop them.
bool startDeviceNotifications();
// Destroys the window and its registration. The listener list is kept.
void stopDeviceNotifications();
bool deviceNotificationsActive();

// Registers the window class, creates the window and subscribes it to the device-change source
// (DeviceChangeSource.h); true at once when the window exists. On failure (a source that refuses
// or cannot be reached included) whatever this call made is undone and the answer is false.
bool createNotificationWindow();

// Appends the listener (again, when it is already listed) while notifications are active; does
// nothing otherwise.
void addDeviceNotificationListener(DeviceNotificationListener* listener);
// Removes the first occurrence, whether notifications are active or not.
void removeDeviceNotificationListener(DeviceNotificationListener* listener);

// The procedure of the notification window: wm::deviceChange with dbt::deviceArrival or
// dbt::deviceRemoveComplete reaches the listeners, every message ends in the default procedure.
os::msg::LResult notificationWindowProc(os::msg::WindowHandle window, std::uint32_t message,
                                        os::msg::WParam wParam, os::msg::LParam lParam);

}  // namespace VT::GP
