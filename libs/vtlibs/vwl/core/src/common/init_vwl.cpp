#include "vt/vwl/Init.h"

#include <utility>
#include <vector>

#include "vt/gp/Assertion.h"
#include "vt/gp/BlockPools.h"
#include "vt/gp/Init.h"
#include "vt/vwl/ManagerContainer.h"

namespace VT::VWL {

namespace {
bool g_initialised = false;
bool g_skinFolderEnabled = false;
ManagerContainer* g_container = nullptr;

struct Handler {
    std::uint32_t id;
    StyleErrorHandler receive;
};
std::vector<Handler> g_handlers;
std::uint32_t g_nextHandlerId = 1;
}  // namespace

bool init()
{
    if (g_initialised)
        GP::assertionFailed("init_vwl", 27, nullptr);
    GP::checkVersion(GP::apiVersion, GP::buildVersion);
    GP::DA::initNodePool();
    auto* container = new ManagerContainer();
    delete std::exchange(g_container, container);
    g_initialised = true;
    return true;
}

void shutdown()
{
    delete std::exchange(g_container, nullptr);
    if (g_initialised)
        GP::DA::shutdownNodePool();
    g_initialised = false;
}

bool isInitialised() { return g_initialised; }

void setSkinFolderEnabled(bool enabled) { g_skinFolderEnabled = enabled; }

bool isSkinFolderEnabled() { return g_skinFolderEnabled; }

ManagerContainer* getManagerContainer() { return g_container; }

StyleSheetManager& getStyleSheetManager()
{
    VT_ASSERT_MSG(g_container != nullptr, "the widget library is not initialised");
    return g_container->getStyleSheetManager();
}

std::uint32_t addStyleErrorHandler(StyleErrorHandler handler)
{
    const std::uint32_t id = g_nextHandlerId++;
    g_handlers.push_back({id, std::move(handler)});
    return id;
}

void removeStyleErrorHandler(std::uint32_t id)
{
    std::erase_if(g_handlers, [id](const Handler& h) { return h.id == id; });
}

void notifyStyleError(const std::string& message)
{
    if (g_handlers.empty())
        return;
    // A handler may add or remove handlers; those called are the ones registered now.
    const std::vector<Handler> handlers = g_handlers;
    for (const Handler& h : handlers) {
        std::string copy = message;
        h.receive(copy);
    }
}

}  // namespace VT::VWL
