#pragma once
// umockdev's preload library redirects the process's view of sysfs, /dev and the uevent socket into
// a testbed; it must be loaded from the program's start. A program linking the testbed starts itself
// anew under it before main: LD_PRELOAD then names the sanitizer runtimes the program was linked
// with first (AddressSanitizer refuses to run after another preloaded library), then the preload
// library, then whatever LD_PRELOAD named before. The program's own ioctl and usleep stand in front
// of the preload library's (see Preload.cpp).
#include <chrono>

namespace usbtest {

// Ends the process with a message when the preload library is not loaded (umockdev missing).
void requireUmockdevPreload();

// The wall time so far during which some thread was inside a usbdevfs ioctl, each of which the
// emulated kernel answers through umockdev's socket and worker thread: its share of a measured
// time (the kernel answers the same in microseconds).
std::chrono::nanoseconds emulatedKernelTime();

}  // namespace usbtest
