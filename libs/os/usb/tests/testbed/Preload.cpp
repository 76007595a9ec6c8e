#include "testbed/Preload.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
}  // namespace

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
