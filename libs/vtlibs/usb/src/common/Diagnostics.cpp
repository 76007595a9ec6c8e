#include "Diagnostics.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "vt/gp/Log.h"
#include "vt/usb/USBDevice.h"

namespace VT::VHL2 {
namespace {
std::mutex componentsMutex;
std::set<std::string>& components()
{
    static std::set<std::string> set;
    return set;
}
}  // namespace

bool isTraceComponentEnabled(const char* name)
{
    if (name == nullptr)
        return false;
    std::lock_guard lock(componentsMutex);
    return components().count(name) != 0;
}

void enableTraceComponent(const char* name)
{
    if (name == nullptr)
        return;
    std::lock_guard lock(componentsMutex);
    components().insert(name);
}

void DETAIL::logDetail(const char* format, ...)
{
    constexpr std::uint8_t level = 1;
    if (!VT::GP::isLogLevelEnabled(level) || !isTraceComponentEnabled("USBDevice"))
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VT::GP::logMessage(level, "%s", text);
}

}  // namespace VT::VHL2
