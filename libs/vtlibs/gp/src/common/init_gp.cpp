#include "common/init_gp.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "os/core/Thread.h"
#include "os/core/ThreadSlot.h"
#include "os/msg/Ole.h"
#include "os/sys/SystemInfo.h"
#include "vt/gp/Assertion.h"
#include "vt/gp/BlockPools.h"
#include "vt/gp/CompanyName.h"
#include "vt/gp/DeviceNotification.h"
#include "vt/gp/FileType.h"
#include "vt/gp/Init.h"
#include "vt/gp/SystemInfo.h"
#include "vt/gp/Trace.h"
#include "vt/gp/VolumeInfo.h"

namespace VT::GP {
namespace {

// The lines the start-up checks report, as the library has always reported them.
constexpr std::int32_t lineSecondInit = 62;
constexpr std::int32_t lineApiVersion = 213;
constexpr std::int32_t lineBuildLow = 216;
constexpr std::int32_t lineBuildHigh = 219;

constexpr bool deviceNotificationsEnabled = true;

// Start-up and shut-down run on the UI thread before other threads exist and after they are
// gone; the fields other threads may read are atomic.
bool gInitialised = false;
std::atomic<std::uint32_t> gApplicationCode{0x3F3F3F3F};  // "????"

std::mutex gLanguageMutex;
char gLanguageCode[16] = {};

const DETAIL::TlsOps systemTls{&os::allocThreadSlot, &os::freeThreadSlot};
const DETAIL::TlsOps* gTlsOps = &systemTls;
// Every slot number is valid, 0 included: whether a slot is held is the flag alone.
std::uint32_t gTlsKey = 0;
bool gTlsAllocated = false;

std::atomic<bool> gElevated{false};
std::atomic<std::uint32_t> gMainThreadId{0};
PooledCriticalSection* gLibrarySection = nullptr;

std::mutex gPreferencesMutex;
PreferencesProvider* gPreferences = nullptr;

const char* defaultLanguageCode()
{
    switch (os::sys::localeLanguageId() & 0x3FF) {
    case 7:
        return "DEU";
    case 10:
        return "SPA";
    case 12:
        return "FRA";
    case 16:
        return "ITA";
    case 17:
        return "JPN";
    default:
        return "ENG";
    }
}

void releasePreferences()
{
    std::lock_guard<std::mutex> g(gPreferencesMutex);
    if (gPreferences) {
        gPreferences->flush();
        delete gPreferences;
        gPreferences = nullptr;
    }
}

// The start-up steps whose failure, reported or thrown, undoes the whole start.
bool startServices()
{
    allocTlsSlot();
    collectSystemInfo();
    if (!initAllocators()) {
        return false;
    }
    FileTypeRegistry::registerBuiltins();
    if (deviceNotificationsEnabled && !startDeviceNotifications()) {
        return false;
    }
    VolumeInfo::init();
    return true;
}

}  // namespace

namespace DETAIL {
void setTlsOps(const TlsOps* ops) { gTlsOps = ops ? ops : &systemTls; }
}  // namespace DETAIL

void checkVersion(std::uint32_t api, std::uint32_t build)
{
    if (api != apiVersion) {
        assertionFailed(__FILE__, lineApiVersion, nullptr);
    }
    if ((build & 0xFFFF) != (buildVersion & 0xFFFF)) {
        assertionFailed(__FILE__, lineBuildLow, nullptr);
    }
    if ((build & 0xFFFF0000) != (buildVersion & 0xFFFF0000)) {
        assertionFailed(__FILE__, lineBuildHigh, nullptr);
    }
}

bool init(std::uint32_t code, const char* company, std::uint32_t api, std::uint32_t build)
{
    if (gInitialised) {
        assertionFailed(__FILE__, lineSecondInit, nullptr);
    }
    checkVersion(api, build);
    setApplicationCode(code);
    if (company) {
        setCompanyName(company);
    }
    bool started = false;
    try {
        started = startServices();
    } catch (...) {
        started = false;
    }
    if (!started) {
        shutdown();
        return false;
    }
    os::msg::oleInitialize();
    recordProcessState();
    gInitialised = true;
    return true;
}

void shutdown()
{
    releasePreferences();
    FileTypeRegistry::clear();
    VolumeInfo::shutdown();
    stopDeviceNotifications();
    releaseProcessState();
    shutdownAllocators();
    freeTlsSlot();
    if (gInitialised) {
        os::msg::oleUninitialize();
    }
    clearTraceChannels();
    gInitialised = false;
}

bool isInitialised() { return gInitialised; }

void setApplicationCode(std::uint32_t code) { gApplicationCode = code; }
std::uint32_t applicationCode() { return gApplicationCode; }

std::string setLanguageCode(const char* code)
{
    if (!code || *code == '\0') {
        code = defaultLanguageCode();
    }
    std::lock_guard<std::mutex> g(gLanguageMutex);
    const std::size_t n = ::strnlen(code, sizeof gLanguageCode - 1);
    std::memcpy(gLanguageCode, code, n);
    gLanguageCode[n] = '\0';
    return gLanguageCode;
}

std::string languageCode()
{
    std::lock_guard<std::mutex> g(gLanguageMutex);
    return gLanguageCode;
}

void allocTlsSlot()
{
    if (gTlsAllocated) {
        return;
    }
    std::uint32_t key = 0;
    if (gTlsOps->alloc(key)) {
        gTlsKey = key;
        gTlsAllocated = true;
    } else {
        gTlsKey = 0;  // none
    }
}

void freeTlsSlot()
{
    if (gTlsAllocated) {
        gTlsOps->free(gTlsKey);
    }
    gTlsKey = 0;
    gTlsAllocated = false;
}

bool tlsSlotAllocated() { return gTlsAllocated; }
unsigned int tlsSlot() { return static_cast<unsigned int>(gTlsKey); }

bool recordProcessState()
{
    gElevated = os::sys::isElevated();
    if (gMainThreadId != 0) {
        return false;
    }
    const std::int32_t result = os::msg::comInitialize();
    if (result != os::msg::resultOk && result != os::msg::resultFalse) {
        return false;
    }
    gMainThreadId = os::currentThreadId();
    if (!gLibrarySection) {
        try {
            gLibrarySection = newPooledCriticalSection();
        } catch (const std::bad_alloc&) {
            gLibrarySection = nullptr;
        }
    }
    return true;
}

void releaseProcessState()
{
    if (gMainThreadId == 0) {
        return;
    }
    os::msg::comUninitialize();
    gMainThreadId = 0;
    deletePooledCriticalSection(gLibrarySection);
    gLibrarySection = nullptr;
}

bool isElevated() { return gElevated; }
std::uint32_t mainThreadId() { return gMainThreadId; }
PooledCriticalSection* libraryCriticalSection() { return gLibrarySection; }

void setPreferencesProvider(PreferencesProvider* provider)
{
    PreferencesProvider* previous = nullptr;
    {
        std::lock_guard<std::mutex> g(gPreferencesMutex);
        previous = gPreferences;
        gPreferences = provider;
    }
    if (previous && previous != provider) {
        previous->flush();
        delete previous;
    }
}

bool getPreference(const char* key, const char* defaultValue, std::string& out, int kind)
{
    std::lock_guard<std::mutex> g(gPreferencesMutex);
    if (gPreferences && gPreferences->lookup(key, out, kind)) {
        return true;
    }
    out = defaultValue ? defaultValue : "";
    return false;
}

}  // namespace VT::GP
