#pragma once
// One usbdevfs node of an emulated device (/dev/bus/usb/BBB/DDD), for one enumeration of it: the
// ioctls libusb issues on it are answered as the kernel would, each control transfer going to the
// device handle of the bus behind it. URBs complete when the bus answers them; the node's file is a
// FIFO kept full, made writable while an URB waits to be reaped, so that libusb's poll() for POLLOUT
// wakes exactly when the kernel's would.
#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "os/usb/UsbHost.h"

namespace usbtest {

class UsbfsNode {
public:
    using Opener = std::function<std::shared_ptr<os::usb::UsbDeviceHandle>()>;

    // Makes the FIFO at `file` (the testbed's copy of `devnode`) and attaches the handler to `devnode`.
    // `open` gives the bus's handle for each client that opens the node.
    UsbfsNode(UMockdevTestbed* testbed, std::string devnode, std::string file,
              const os::usb::UsbDeviceInfo& device, Opener open, unsigned mode);
    ~UsbfsNode();
    UsbfsNode(const UsbfsNode&) = delete;
    UsbfsNode& operator=(const UsbfsNode&) = delete;

    // The device left: the node's file goes, new requests fail with ENODEV, what is in flight ends
    // as the bus ends it. Answers no bus handle again.
    void disconnect();
    void setMode(unsigned mode);

    const std::string& devnode() const { return devnode_; }

    struct Counts {
        std::uint32_t submitted = 0;
        std::uint32_t discarded = 0;  // DISCARDURB of an URB still in flight
        std::uint32_t resets = 0;
    };
    Counts counts() const;

    struct State;

private:
    std::string devnode_;
    std::string file_;
    UMockdevTestbed* testbed_;
    UMockdevIoctlBase* handler_ = nullptr;
    std::shared_ptr<State> state_;
};

}  // namespace usbtest
