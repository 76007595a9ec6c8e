#include "vt/uia/FileDialog.h"

#include "os/dialog/FileChooser.h"
#include "vt/gp/Log.h"
#include "vt/gp/Utf.h"

namespace VT::UIA {
namespace {

// The system's path buffers hold 260 units with the closing 0.
constexpr std::size_t maxPathUnits = 260;

bool fitsPathBuffer(const std::string& utf8) { return GP::toUtf16(utf8).size() < maxPathUnits; }

struct GroupExtension {
    std::string extension;
    const GP::FileType* type;
};

std::vector<GroupExtension> extensionsOf(const GP::FileTypeGroup& group)
{
    std::vector<GroupExtension> out;
    for (const GP::FileType* type : group.types) {
        if (!type)
            continue;
        for (const std::string& e : type->extensions)
            out.push_back({e, type});
    }
    return out;
}

void logFailure(const std::string& reason) { GP::logMessage(2, "FileDialog: %s\n", reason.c_str()); }

}  // namespace

FileDialog::FileDialog() = default;

int FileDialog::buildFilterEntries()
{
    filterEntries.clear();
    const GP::FileTypeGroup* all = GP::getFileTypeGroup(GP::fileTypeGroupIndex::all);
    if (kind == kindSave) {
        for (const GP::FileTypeGroup* g : groups) {
            if (!g || g == all)
                continue;
            for (const GroupExtension& e : extensionsOf(*g))
                filterEntries.push_back({nullptr, e.extension, true, e.type});
        }
    } else {
        bool allOffered = false;
        for (const GP::FileTypeGroup* g : groups) {
            if (!g)
                continue;
            if (g == all) {
                allOffered = true;
                continue;
            }
            if (!extensionsOf(*g).empty())
                filterEntries.push_back({g, {}, false, nullptr});
        }
        for (const GP::FileTypeGroup* g : groups) {
            if (!g || g == all)
                continue;
            const std::vector<GroupExtension> extensions = extensionsOf(*g);
            if (extensions.size() == 1)
                continue;
            for (const GroupExtension& e : extensions)
                filterEntries.push_back({nullptr, e.extension, false, e.type});
        }
        if (allOffered)
            filterEntries.push_back({all, {}, false, nullptr});
    }
    int selected = -1;
    for (std::size_t i = 0; i < filterEntries.size(); ++i) {
        const FilterEntry& e = filterEntries[i];
        if ((e.group && e.group == preferredGroup) ||
            (!e.extension.empty() && e.extension == chosenExtension))
            selected = static_cast<int>(i);
    }
    return selected;
}

std::vector<FileDialog::FilterText> FileDialog::filterTexts(std::string* defaultExtension) const
{
    std::vector<FilterText> out;
    std::string firstPlain;
    auto note = [&](const std::string& extension) {
        if (firstPlain.empty() && extension.find_first_of("*?") == std::string::npos)
            firstPlain = extension;
    };
    for (const FilterEntry& e : filterEntries) {
        FilterText text;
        if (e.group) {
            text.description = kind == kindSave ? e.group->name : e.group->pluralName;
            const std::vector<GroupExtension> extensions = extensionsOf(*e.group);
            std::string joined;
            for (std::size_t i = 0; i < extensions.size(); ++i) {
                joined += (i == 0 ? "" : ";*.") + extensions[i].extension;
                note(extensions[i].extension);
            }
            text.description += " (*." + joined + ")";
            text.pattern = "*." + joined;
        } else {
            text.description = (e.type ? e.type->name : std::string()) + " (*." + e.extension + ")";
            text.pattern = "*." + e.extension;
            note(e.extension);
        }
        out.push_back(std::move(text));
    }
    if (defaultExtension)
        *defaultExtension = firstPlain;
    return out;
}

bool FileDialog::run(Kind dialogKind, os::msg::WindowHandle owner)
{
    kind = dialogKind;
    return kind == kindChooseFolder ? runFolder(owner) : runFile(owner);
}

bool FileDialog::runFolder(os::msg::WindowHandle owner)
{
    os::dialog::FileChooserRequest request;
    request.kind = os::dialog::ChooserKind::folder;
    request.owner = owner;
    request.title = title;
    request.allowNewFolder = allowNewFolder;
    std::string start = initialPath.getFullPath();
    if (start.size() > 1 && (start.back() == '/' || start.back() == '\\'))
        start.pop_back();
    if (fitsPathBuffer(start))
        request.initialFolder = start;

    const os::dialog::FileChooserAnswer answer = os::dialog::fileChooser().run(request);
    resultPath.clear();
    if (answer.outcome != os::dialog::Outcome::confirmed || answer.path.empty()) {
        if (answer.outcome == os::dialog::Outcome::failed ||
            answer.outcome == os::dialog::Outcome::unavailable)
            logFailure(answer.reason);
        return false;
    }
    std::string folder = answer.path;
    const char separator = GP::Path::separatorFor(folder);
    if (folder.back() != separator)
        folder += separator;
    resultPath.setPath(folder);
    return true;
}

bool FileDialog::runFile(os::msg::WindowHandle owner)
{
    os::dialog::FileChooserRequest request;
    request.kind = kind == kindSave ? os::dialog::ChooserKind::save : os::dialog::ChooserKind::open;
    request.owner = owner;
    request.title = title;
    if (initialPath.isEmpty()) {
        GP::Path current;
        if (current.setToCurrentDirectory())
            request.initialFolder = current.getFullPath();
    } else {
        const std::string folder = initialPath.getFolderPath(true);
        if (fitsPathBuffer(folder))
            request.initialFolder = folder;
        if (initialPath.getKind() == GP::Path::kindFile && fitsPathBuffer(initialPath.getFullPath()))
            request.initialFile = initialPath.getFullPath();
    }

    const int selected = buildFilterEntries();
    for (FilterText& t : filterTexts())
        request.filters.push_back({std::move(t.description), std::move(t.pattern)});
    request.selectedFilter = selected;

    const os::dialog::FileChooserAnswer answer = os::dialog::fileChooser().run(request);
    resultPath.clear();
    if (answer.outcome != os::dialog::Outcome::confirmed || answer.path.empty()) {
        if (answer.outcome == os::dialog::Outcome::failed ||
            answer.outcome == os::dialog::Outcome::unavailable)
            logFailure(answer.reason);
        return false;
    }
    resultPath.setPath(answer.path);
    if (kind == kindSave) {
        // A chooser that does not tell which filter was in use leaves the one it was asked to show.
        int chosen = answer.chosenFilter;
        if (chosen < 0 || static_cast<std::size_t>(chosen) >= filterEntries.size())
            chosen = selected >= 0 ? selected : 0;
        if (static_cast<std::size_t>(chosen) < filterEntries.size() &&
            !filterEntries[chosen].extension.empty()) {
            const FilterEntry& entry = filterEntries[chosen];
            chosenExtension = entry.extension;
            if (resultPath.getExtension().empty())
                resultPath.setExtension(entry.extension);
            resultPath.setFileType(entry.type);
        }
    } else {
        resultPath.resolveFileType();
    }
    return true;
}

}  // namespace VT::UIA
