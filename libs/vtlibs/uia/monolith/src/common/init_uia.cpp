#include <exception>

#include "common/AsyncEventTargets.h"
#include "common/PlatformParts.h"
#include "common/WindowClasses.h"
#include "vt/gp/Assertion.h"
#include "vt/gp/Init.h"
#include "vt/uia/Init.h"

namespace VT::UIA {
namespace DETAIL {
namespace {

// The lines the handshake reports, as the framework has always reported them.
constexpr std::int32_t kLineApiVersion = 150;
constexpr std::int32_t kLineBuildLow = 153;
constexpr std::int32_t kLineBuildHigh = 156;

bool initUIAImpl(std::uint32_t api, std::uint32_t build)
{
    GP::checkVersion(GP::apiVersion, GP::buildVersion);
    if (api != UIA::apiVersion) {
        GP::assertionFailed(__FILE__, kLineApiVersion, nullptr);
    }
    if ((build & 0xFFFF) != (UIA::buildVersion & 0xFFFF)) {
        GP::assertionFailed(__FILE__, kLineBuildLow, nullptr);
    }
    if ((build >> 16) != (UIA::buildVersion >> 16)) {
        GP::assertionFailed(__FILE__, kLineBuildHigh, nullptr);
    }
    openDisplay();
    static bool keyTablesBuilt = false;
    if (!keyTablesBuilt) {
        buildKeyTables();
        keyTablesBuilt = true;
    }
    if (!registerWindowClasses()) {
        return false;
    }
    loadCursorTable();
    return createAsyncEventWindow(false);
}

}  // namespace
}  // namespace DETAIL

bool initUIA(std::uint32_t api, std::uint32_t build)
{
    bool started = false;
    try {
        started = DETAIL::initUIAImpl(api, build);
    } catch (...) {
        started = false;
    }
    if (!started) {
        shutdownUIA();
    }
    return started;
}

void shutdownUIA()
{
    DETAIL::destroyAsyncEventWindow();
    DETAIL::unregisterWindowClasses();
    DETAIL::closeDisplay();
}

}  // namespace VT::UIA
