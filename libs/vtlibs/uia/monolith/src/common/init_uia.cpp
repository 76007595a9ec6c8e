#include <exception>

#include "common/AsyncEventTargets.h"
#include "common/PlatformParts.h"
#include "common/WindowClasses.h"
#include "vt/gp/Assertion.h"
#include "vt/gp/Init.h"
#include "vt/gp/Log.h"
#include "vt/uia/FreeTypeLibrary.h"
#include "vt/uia/Init.h"

namespace VT::UIA {
namespace DETAIL {
namespace {

// The lines the handshake reports, as the framework has always reported them.
constexpr std::int32_t lineApiVersion = 150;
constexpr std::int32_t lineBuildLow = 153;
constexpr std::int32_t lineBuildHigh = 156;

bool initUIAImpl(std::uint32_t api, std::uint32_t build)
{
    GP::checkVersion(GP::apiVersion, GP::buildVersion);
    if (api != UIA::apiVersion) {
        GP::assertionFailed(__FILE__, lineApiVersion, nullptr);
    }
    if ((build & 0xFFFF) != (UIA::buildVersion & 0xFFFF)) {
        GP::assertionFailed(__FILE__, lineBuildLow, nullptr);
    }
    if ((build >> 16) != (UIA::buildVersion >> 16)) {
        GP::assertionFailed(__FILE__, lineBuildHigh, nullptr);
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
    // Without it no text could be drawn: a start that cannot have it fails here, not as empty labels.
    if (!startFontEngine()) {
        if (GP::isLogLevelEnabled(2)) {
            GP::logMessage(2, "UIA: the start-up fails: the font engine could not be started\n");
        }
        return false;
    }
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
