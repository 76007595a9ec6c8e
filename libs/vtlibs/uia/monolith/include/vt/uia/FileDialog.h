#pragma once
// The desktop's modal dialogs for a file to open, a file name to save to, or a folder. The caller
// gives a title, an initial path and the file-type groups to offer as filters; the chosen path comes
// back with its file type, and a saved name the user typed without an extension gets the one of the
// chosen filter.
#include <cstdint>
#include <string>
#include <vector>

#include "os/msg/Message.h"
#include "vt/gp/FileType.h"
#include "vt/gp/Path.h"

namespace VT::UIA {

class FileDialog {
public:
    enum Kind : std::int32_t { kindOpen = 0, kindSave = 1, kindChooseFolder = 2 };

    // One filter of a running dialog: a group's entry (group set) or an extension's (extension and
    // the type that lists it set).
    struct FilterEntry {
        const GP::FileTypeGroup* group = nullptr;
        std::string extension;  // without the dot
        bool save = false;
        const GP::FileType* type = nullptr;
    };

    FileDialog();

    void setTitle(const std::string& utf8) { title = utf8; }
    void setInitialPath(const GP::Path& path) { initialPath = path; }

    // True when the user confirmed; resultPath then holds the choice. A dialog that was cancelled,
    // failed or could not be shown answers false with an empty result; the last two are logged.
    bool run(Kind dialogKind, os::msg::WindowHandle owner = {});

    // The filter texts of the entries as the dialog lists them, and the default extension (the first
    // one written that holds neither '*' nor '?').
    struct FilterText {
        std::string description;
        std::string pattern;
    };
    std::vector<FilterText> filterTexts(std::string* defaultExtension = nullptr) const;

    GP::Path resultPath;
    GP::Path initialPath;  // a folder to start in, or a file to preselect
    Kind kind = kindOpen;  // of the last run
    std::vector<const GP::FileTypeGroup*> groups;
    std::vector<FilterEntry> filterEntries;
    const GP::FileTypeGroup* preferredGroup = nullptr;  // its entry becomes the selected filter
    std::string chosenExtension;                        // the extension of the filter chosen when saving
    bool allowNewFolder = true;
    std::string title;

private:
    int buildFilterEntries();
    bool runFolder(os::msg::WindowHandle owner);
    bool runFile(os::msg::WindowHandle owner);
};

}  // namespace VT::UIA
