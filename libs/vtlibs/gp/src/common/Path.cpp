#include "vt/gp/Path.h"

#include "PathContainer.h"
#include "os/core/FileSystem.h"
#include "os/sys/UserFolders.h"
#include "vt/gp/FileType.h"
#include "vt/gp/Utf.h"
#include "vt/gp/VolumeInfo.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace VT::GP {
namespace {

// Drive letters are ASCII; a byte of a multi-byte UTF-8 character is never one, whatever the
// process's locale says about that byte.
bool isAsciiLetter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isDriveShaped(std::string_view text)
{
    return text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == ':';
}

bool isWindowsShaped(std::string_view text)
{
    return isDriveShaped(text) || (!text.empty() && text[0] == '\\');
}

bool isSeparator(char c, bool windows) { return c == '/' || (windows && c == '\\'); }

std::size_t lastSeparator(std::string_view text, bool windows)
{
    return windows ? text.find_last_of("\\/") : text.rfind('/');
}

std::string normalizedFolder(std::string text, bool windows)
{
    const char sep = windows ? '\\' : '/';
    if (windows)
        std::replace(text.begin(), text.end(), '/', '\\');
    if (text.empty() || text.back() != sep)
        text += sep;
    return text;
}

}  // namespace

Path::Path(const std::string& utf8) : fullPath_(utf8) { parse(); }

Path::Path(const char* utf8) : fullPath_(utf8 ? utf8 : "") { parse(); }

Path::Path(const std::u16string& utf16) : fullPath_(toUtf8(utf16)) { parse(); }

void Path::clear()
{
    fullPath_.clear();
    volume_.clear();
    folder_.clear();
    name_.clear();
    extension_.clear();
    subpath_.clear();
    fileType_ = nullptr;
    kind_ = kindNone;
    relative_ = false;
}

char Path::separatorFor(const std::string& text) { return isWindowsShaped(text) ? '\\' : '/'; }

bool Path::setPath(const std::string& text)
{
    // A new text names its own item, or none: an item of the text it replaces must not stay.
    subpath_.clear();
    kind_ = kindNone;
    fullPath_ = text;
    return parse();
}

bool Path::setFolder(const std::string& folder, bool folderHasVolume)
{
    if (kind_ == kindNone || kind_ == kindVolume)
        kind_ = kindFolder;
    const std::string prefix = folderHasVolume ? std::string() : volume_;
    const std::string f = normalizedFolder(folder, isWindowsShaped(prefix + folder));
    fullPath_ = prefix + f + name_ + extension_;
    return parse();
}

bool Path::setExtension(const std::string& extension, bool hasDot)
{
    fullPath_ = volume_ + folder_ + name_ + (hasDot ? "" : ".") + extension;
    return parse();
}

bool Path::setVolume(const std::string& volume)
{
    if (kind_ == kindNone)
        kind_ = kindVolume;
    fullPath_ = volume + folder_ + name_ + extension_;
    return parse();
}

bool Path::setFileType(const FileType* type)
{
    const bool changed = type != fileType_;
    fileType_ = type;
    return changed;
}

bool Path::parse()
{
    // A text without a subpath of its own keeps the path's subpath: a file path rebuilt from its
    // parts still names the same item. Only kinds other than file lose it.
    volume_.clear();
    folder_.clear();
    name_.clear();
    extension_.clear();
    relative_ = false;

    if (fullPath_.empty()) {
        kind_ = kindNone;
        subpath_.clear();
        return true;
    }
    if (fullPath_.size() == 2 && isDriveShaped(fullPath_)) {
        kind_ = kindVolume;
        subpath_.clear();
        volume_ = fullPath_;
        fileType_ = VT::GP::getFileType(fileTypeIndex::volume);
        return true;
    }

    splitContainerSubpath();
    if (kind_ != kindVolume)
        normalizeSeparators();
    split();
    if (name_.empty() && !extension_.empty())
        name_.swap(extension_);  // a last element such as ".profile" is a name

    if (kind_ == kindNone) {
        if (!name_.empty())
            kind_ = kindFile;
        else if (!folder_.empty())
            kind_ = kindFolder;
        else if (!volume_.empty())
            kind_ = kindVolume;
    }
    switch (kind_) {
    case kindNone:
        subpath_.clear();
        break;
    case kindFile:
        if (isWindowsShaped(fullPath_))
            relative_ = volume_.empty() || folder_.empty();
        else
            relative_ = folder_.empty() || folder_.front() != '/';
        break;
    case kindFolder:
        subpath_.clear();
        fileType_ = VT::GP::getFileType(fileTypeIndex::directory);
        break;
    case kindVolume:
        subpath_.clear();
        fileType_ = VT::GP::getFileType(fileTypeIndex::volume);
        break;
    }
    return true;
}

void Path::splitContainerSubpath()
{
    const std::size_t last = lastSeparator(fullPath_, isWindowsShaped(fullPath_));
    const std::size_t lt = fullPath_.find('<', last == std::string::npos ? 0 : last + 1);
    if (lt == std::string::npos)
        return;
    subpath_ = fullPath_.substr(lt);
    fullPath_.erase(lt);
}

void Path::normalizeSeparators()
{
    const bool windows = isWindowsShaped(fullPath_);
    if (windows)
        std::replace(fullPath_.begin(), fullPath_.end(), '/', '\\');
    if (kind_ == kindFolder && (fullPath_.empty() || !isSeparator(fullPath_.back(), windows)))
        fullPath_ += windows ? '\\' : '/';
}

void Path::split()
{
    const bool windows = isWindowsShaped(fullPath_);
    std::string_view rest = fullPath_;
    if (windows) {
        if (rest.size() >= 2 && isSeparator(rest[0], true) && isSeparator(rest[1], true)) {
            // \\server\share: the volume ends before the separator that follows the share name.
            auto next = [&](std::size_t from) {
                auto it = std::find_if(rest.begin() + static_cast<std::ptrdiff_t>(from), rest.end(),
                                       [](char c) { return isSeparator(c, true); });
                return it == rest.end() ? std::string_view::npos : std::size_t(it - rest.begin());
            };
            const std::size_t afterServer = next(2);
            const std::size_t afterShare =
                afterServer == std::string_view::npos ? std::string_view::npos : next(afterServer + 1);
            const std::size_t end = afterShare == std::string_view::npos ? rest.size() : afterShare;
            volume_ = rest.substr(0, end);
            rest.remove_prefix(end);
        } else if (isDriveShaped(rest)) {
            volume_ = rest.substr(0, 2);
            rest.remove_prefix(2);
        }
    }
    std::string_view file = rest;
    if (const std::size_t last = lastSeparator(rest, windows); last != std::string_view::npos) {
        folder_ = rest.substr(0, last + 1);
        file = rest.substr(last + 1);
    }
    if (const std::size_t dot = file.rfind('.'); dot != std::string_view::npos) {
        name_ = file.substr(0, dot);
        extension_ = file.substr(dot);
    } else {
        name_ = file;
    }
}

std::string Path::getFolderPath(bool withVolume) const { return withVolume ? volume_ + folder_ : folder_; }

std::string Path::getExtensionWithoutDot() const
{
    return extension_.empty() ? std::string() : extension_.substr(1);
}

bool Path::resolveFileType()
{
    if (kind_ != kindFile)
        return false;
    const std::string e = getExtensionWithoutDot();
    if (e.empty())
        return false;

    const FileType* found = nullptr;
    bool ambiguous = false;
    FileTypeRegistry::forEachType([&](const FileType& type) {
        for (const std::string& ext : type.extensions) {
            bool same = false;
            try {
                same = compareUtf8(ext.c_str(), e.c_str(), false) == 0;
            } catch (const std::out_of_range&) {
                // A name that is not UTF-8 (any bytes are allowed here) has no registered extension.
                return false;
            }
            if (!same)
                continue;
            if (found) {
                ambiguous = true;
                return false;
            }
            found = &type;
            break;
        }
        return true;
    });
    if (ambiguous || !found || found == VT::GP::getFileType(fileTypeIndex::unknown))
        return false;
    return setFileType(found);
}

bool Path::isFileSystemPath() const
{
    // A NUL would end the name the system is given, which would then name another entry.
    return !isWindowsShaped(fullPath_) && fullPath_.find('\0') == std::string::npos;
}

bool Path::exists() const
{
    if (isDriveShaped(fullPath_)) {
        VolumeEntry entry;
        if (!VolumeInfo::findVolume(*this, entry))
            return false;
    }
    if (!isFileSystemPath() || !os::pathExists(fullPath_))
        return false;
    if (kind_ == kindFile && !subpath_.empty())
        return pathcontainer::itemExists(*this);
    return true;
}

bool Path::folderExists() const
{
    if (fullPath_.empty())
        return false;
    std::string f = volume_ + folder_;
    const bool windows = isWindowsShaped(fullPath_);
    // The Linux root keeps its slash; it is the folder itself, not a trailing separator.
    if (!f.empty() && isSeparator(f.back(), windows) && (windows || f.size() > 1))
        f.pop_back();
    if (f.empty())
        return false;
    if (isDriveShaped(fullPath_)) {
        VolumeEntry entry;
        if (!VolumeInfo::findVolume(*this, entry))
            return false;
    }
    return isFileSystemPath() && os::folderExists(f);
}

bool Path::setToCurrentDirectory()
{
    clear();
    const std::optional<std::string> dir = os::currentFolder();
    if (!dir || dir->empty() || toUtf16(*dir).size() >= 1024)
        return false;
    return setFolder(*dir, true);
}

std::int64_t getFileSize(const Path& path)
{
    if (!path.isFileSystemPath())
        return 0;
    if (path.getKind() == Path::kindFile && !path.getContainerSubpath().empty())
        return pathcontainer::itemSize(path);
    return os::regularFileSize(path.getFullPath()).value_or(0);
}

bool getSpecialFolderPath(int folder, Path& out)
{
    using os::sys::UserFolder;
    std::optional<UserFolder> which;
    switch (folder) {
    case specialFolder::desktop:
        which = UserFolder::desktop;
        break;
    case specialFolder::documents:
        which = UserFolder::documents;
        break;
    case specialFolder::music:
        which = UserFolder::music;
        break;
    case specialFolder::videos:
        which = UserFolder::videos;
        break;
    case specialFolder::templates:
        which = UserFolder::templates;
        break;
    case specialFolder::appData:
        which = UserFolder::config;
        break;
    case specialFolder::localAppData:
        which = UserFolder::data;
        break;
    case specialFolder::pictures:
        which = UserFolder::pictures;
        break;
    case specialFolder::profile:
        which = UserFolder::home;
        break;
    case specialFolder::commonDocuments:
        which = UserFolder::publicShare;
        break;
    default:
        return false;  // program folders and the rest have no counterpart here
    }
    const std::optional<std::string> text = os::sys::userFolderPath(*which);
    if (!text)
        return false;
    out.clear();
    out.setFolder(*text, false);
    return true;
}

const boost::filesystem::path& getModulePath()
{
    static const boost::filesystem::path module(os::programFile());
    return module;
}

}  // namespace VT::GP
