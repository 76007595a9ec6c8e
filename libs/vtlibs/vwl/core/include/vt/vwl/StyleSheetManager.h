#pragma once
// The stylesheets of the library, the first of which is current (used by every pane without one of
// its own), and the style record of every widget.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "vt/vwl/StyleRecord.h"
#include "vt/vwl/StyleSheet.h"

namespace VT::VWL {

class ManagerContainer;
class Widget;

// The stylesheet in force until the application chooses its own.
extern const char* const builtInStyleSheet;

class StyleSheetManager {
public:
    // One entry, named "", with the built-in stylesheet.
    explicit StyleSheetManager(ManagerContainer* owner);
    ~StyleSheetManager();
    StyleSheetManager(const StyleSheetManager&) = delete;
    StyleSheetManager& operator=(const StyleSheetManager&) = delete;

    // Makes the stylesheet resource of that name current; a resource that cannot be read or parsed
    // leaves the previous rules in force under the new name. The current name again changes nothing.
    void setStyleSheet(const std::string& name);
    StyleSheet& currentStyleSheet() { return *m_styleSheets.front().second; }
    const std::string& currentName() const { return m_styleSheets.front().first; }

    // The widget's record, made on first use.
    StyleRecord& styleRecord(const Widget& widget);
    // Drops the widget's cached candidates in every stylesheet.
    void dropWidgetCache(const Widget* widget);
    // Forgets a widget that is destroyed: its record and its cached candidates.
    void forgetWidget(const Widget* widget);

private:
    ManagerContainer* m_owner;
    std::list<std::pair<std::string, std::unique_ptr<StyleSheet>>> m_styleSheets;
    std::map<const Widget*, StyleRecord> m_records;
};

}  // namespace VT::VWL
