#include "testbed/Preload.h"

#include <dlfcn.h>
#include <link.h>
#include <linux/ioctl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace usbtest {
namespace {
constexpr const char* preloadLibrary = "libumockdev-preload.so.0";
constexpr const char* restartedMark = "VT_TESTBED_RESTARTED";

bool preloadLoaded() { return dlopen(preloadLibrary, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

// The sanitizer runtimes loaded now, in load order, by the paths they were loaded from.
std::vector<std::string> sanitizerRuntimes()
{
    std::vector<std::string> found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            for (const char* runtime : {"libasan.so", "libtsan.so", "libubsan.so", "libclang_rt.asan",
                                        "libclang_rt.tsan", "libclang_rt.ubsan"}) {
                if (name.find(runtime) != std::string::npos) {
                    static_cast<std::vector<std::string>*>(out)->push_back(name);
                    break;
                }
            }
            return 0;
        },
        &found);
    return found;
}

std::vector<std::string> commandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    std::string::size_type at = 0;
    while (at < all.size()) {
        const auto end = all.find('\0', at);
        args.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return args;
}

void restartUnderPreload()
{
    if (preloadLoaded()) {
        return;
    }
    if (std::getenv(restartedMark) != nullptr) {
        return;  // requireUmockdevPreload says why
    }
    std::string preload;
    for (const auto& runtime : sanitizerRuntimes()) {
        preload += runtime + ":";
    }
    preload += preloadLibrary;
    if (const char* before = std::getenv("LD_PRELOAD"); before != nullptr && *before != '\0') {
        preload += std::string(":") + before;
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv(restartedMark, "1", 1);
    auto args = commandLine();
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    std::perror("testbed: cannot start the program anew under umockdev's preload library");
    _exit(2);
}

// Before main, so that no thread and no test has started yet.
const bool restarted = (restartUnderPreload(), true);

// The union of the intervals spent in usbdevfs ioctls, over all threads.
std::mutex gKernelMutex;
int gInKernel = 0;                                   // under gKernelMutex
std::chrono::steady_clock::time_point gKernelSince;  // under gKernelMutex
std::chrono::nanoseconds gKernelTime{0};             // under gKernelMutex

void enterKernel()
{
    std::lock_guard<std::mutex> g(gKernelMutex);
    if (gInKernel++ == 0) {
        gKernelSince = std::chrono::steady_clock::now();
    }
}

void leaveKernel()
{
    std::lock_guard<std::mutex> g(gKernelMutex);
    if (--gInKernel == 0) {
        gKernelTime += std::chrono::steady_clock::now() - gKernelSince;
    }
}
}  // namespace

std::chrono::nanoseconds emulatedKernelTime()
{
    std::lock_guard<std::mutex> g(gKernelMutex);
    return gKernelTime +
           (gInKernel > 0 ? std::chrono::steady_clock::now() - gKernelSince : std::chrono::nanoseconds(0));
}

void requireUmockdevPreload()
{
    static_cast<void>(restarted);
    if (!preloadLoaded()) {
        std::fprintf(stderr, "testbed: %s is not loaded (is umockdev installed? scripts/setup installs it)\n",
                     preloadLibrary);
        std::exit(2);
    }
}

}  // namespace usbtest

// ThreadSanitizer does not see GLib's own locking (futexes), so what umockdev and GLib do among
// their threads looks racy to it; their calls are left out. libusb's locks are seen as usual.
// libudev seeds its hash tables from a static buffer that each thread's first context may fill.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libudev.so.1\n"
           "called_from_lib:libumockdev.so.0\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n";
}

// In front of the preload library's ioctl, to time the usbdevfs requests it emulates.
extern "C" int ioctl(int fd, unsigned long request, ...)
{
    using Ioctl = int (*)(int, unsigned long, void*);
    static const auto next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    va_list rest;
    va_start(rest, request);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    if (_IOC_TYPE(request) != 'U') {
        return next(fd, request, argument);
    }
    usbtest::enterKernel();
    const int result = next(fd, request, argument);
    const int error = errno;
    usbtest::leaveKernel();
    errno = error;
    return result;
}

// umockdev's preload library gives the other threads a turn after each emulated ioctl with
// usleep(0), which the kernel's timer slack stretches to some 50 µs: a yield is what it asks for.
extern "C" int usleep(useconds_t us)
{
    if (us == 0) {
        return sched_yield();
    }
    const timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    return nanosleep(&t, nullptr);
}
