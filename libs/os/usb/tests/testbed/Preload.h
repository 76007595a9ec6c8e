#pragma once
// umockdev's preload library redirects the process's view of sysfs, /dev and the uevent socket into
// a testbed; it must be loaded from the program's start. A program linking the testbed starts itself
// anew under it before main: LD_PRELOAD then names the sanitizer runtimes the program was linked
// with first (AddressSanitizer refuses to run after another preloaded library), then the preload
// library, then whatever LD_PRELOAD named before.

namespace usbtest {

// Ends the process with a message when the preload library is not loaded (umockdev missing).
void requireUmockdevPreload();

}  // namespace usbtest
