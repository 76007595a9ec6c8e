#include "vt/vwl/StyleSheetManager.h"

#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

const char* const builtInStyleSheet =
    " * { background-color:rgb(192, 192, 192); background-border-color:rgb(128, 128, 128);  "
    "foreground-color:rgb(0, 0, 0); } \n"
    "*:down { background-color:rgb(176, 176, 176); }                           \n"
    "*:over { background-color:rgb(208, 208, 208); }                           \n"
    "Bar { background-color:rgb(32, 32, 32); /*margin:2; spacing:2;*/ }        \n";

StyleSheetManager::StyleSheetManager(ManagerContainer* owner) : m_owner(owner)
{
    auto styleSheet = std::make_unique<StyleSheet>(owner);
    styleSheet->loadString(builtInStyleSheet);
    m_styleSheets.emplace_back(std::string(), std::move(styleSheet));
}

StyleSheetManager::~StyleSheetManager() = default;

void StyleSheetManager::setStyleSheet(const std::string& name)
{
    auto& current = m_styleSheets.front();
    if (current.first == name)
        return;
    current.first = name;
    current.second->loadResource(name);
}

StyleRecord& StyleSheetManager::styleRecord(const Widget& widget)
{
    auto found = m_records.find(&widget);
    if (found == m_records.end()) {
        UIA::Font* defaultFont = m_owner ? m_owner->getFont(defaultFontDescription()) : nullptr;
        found = m_records.emplace(&widget, StyleRecord(&widget, defaultFont)).first;
    }
    return found->second;
}

void StyleSheetManager::dropWidgetCache(const Widget* widget)
{
    for (auto& entry : m_styleSheets)
        entry.second->dropWidgetCache(widget);
}

void StyleSheetManager::forgetWidget(const Widget* widget)
{
    m_records.erase(widget);
    dropWidgetCache(widget);
}

}  // namespace VT::VWL
