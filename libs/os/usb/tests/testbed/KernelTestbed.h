#pragma once
// The kernel's side of USB, emulated with umockdev, under the real hardware host: while a
// KernelTestbed lives, the simulated target of its bus (the scenario's first device) sits at port 1-4.2 of
// bus 1 (behind a hub on the root hub). sysfs holds its attributes and descriptors and the udev database its
// properties; each arrival and removal on the bus (plug, unplug, detach, re-enumeration) is a new
// enumeration with udev add and remove events; its usbdevfs node answers libusb's ioctls, each
// control transfer and reset going to the bus. The driver layer's host stays the hardware one
// (libusb and libudev, unmodified), on the steady clock. One KernelTestbed at a time.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "os/usb/SimulatedBus.h"

namespace usbtest {

class UsbfsNode;

class KernelTestbed {
public:
    // Throws std::invalid_argument for a scenario that does not parse.
    explicit KernelTestbed(std::string_view scenario = "normal");
    ~KernelTestbed();
    KernelTestbed(const KernelTestbed&) = delete;
    KernelTestbed& operator=(const KernelTestbed&) = delete;

    // The wire: what the device saw, its images and state; plug() and unplug() as a person would.
    os::usb::SimulatedBus& bus() { return *bus_; }
    const os::usb::SimulatedBus& bus() const { return *bus_; }

    // The port of the device in sysfs and in device-interface paths.
    static constexpr const char* port = "1-4.2";
    // The usbdevfs node of the present enumeration (/dev/bus/usb/001/DDD); empty while absent.
    std::string devnode() const;
    // How many enumerations the device had, the one present included.
    int enumerations() const;
    // Waits until the device is present (or absent) in the testbed, at most `limit`.
    bool waitFor(bool present, std::chrono::milliseconds limit) const;

    // The permission bits of the node now present and of the nodes to come (0664 unless told).
    void setNodeMode(unsigned mode);
    // What libusb asked of the device's nodes, over all its enumerations: control URBs, discards
    // of URBs still in flight, port resets.
    std::uint32_t submittedUrbs() const;
    std::uint32_t discardedUrbs() const;
    std::uint32_t resets() const;

    struct Impl;

private:
    std::unique_ptr<os::usb::SimulatedBus> bus_;
    std::shared_ptr<Impl> impl_;
};

// While it lives, the calling thread opens files as their permission bits say, even with root's
// capabilities (it sets aside CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH of this thread only).
class PermissionBitsEnforced {
public:
    PermissionBitsEnforced();
    ~PermissionBitsEnforced();
    PermissionBitsEnforced(const PermissionBitsEnforced&) = delete;
    PermissionBitsEnforced& operator=(const PermissionBitsEnforced&) = delete;

private:
    std::uint32_t saved_[2] = {};
    bool changed_ = false;
};

}  // namespace usbtest
