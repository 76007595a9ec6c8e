#include "vt/gp/CrashHandler.h"

#include "os/core/Alert.h"

#include <atomic>
#include <mutex>

namespace VT::GP {
namespace {
std::atomic<std::int32_t> g_state{0};
std::mutex g_settingsMutex;
CrashSettings g_settings;
}  // namespace

void setCrashSettings(const CrashSettings& settings)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

void setCrashState(std::int32_t state) { g_state.store(state); }
std::int32_t crashState() { return g_state.load(); }

std::int32_t crashHandler(const ExceptionPointers* pointers)
{
    if (pointers && pointers->record && pointers->record->code == invalidHandleCode)
        return continueSearch;
    std::int32_t armed = 1;
    if (!g_state.compare_exchange_strong(armed, 2))
        return continueSearch;

    CrashSettings settings;
    {
        std::lock_guard lock(g_settingsMutex);
        settings = g_settings;
    }
    bool fullAttempted = false;
    bool fullWritten = false;
    if (settings.flags & crashFullDump) {
        fullAttempted = true;
        fullWritten = writeMiniDump(settings.fullDumpPath, 2, pointers);
    }
    if ((settings.flags & crashSmallDump) && (!fullAttempted || fullWritten))
        writeMiniDump(settings.smallDumpPath, 1, pointers);
    os::messageBox(settings.text, settings.caption, os::mb::systemModal | os::mb::iconError);
    return continueSearch;
}

}  // namespace VT::GP
