#pragma once
// A file-system path: one UTF-8 text and the parts it splits into (volume, folder, name, extension
// and an optional container subpath after a '<' in the last element), with a kind, a relative flag
// and a file type. Every setter rebuilds the text and parses it again, so the parts always agree.
//
// Two shapes parse:
//  - Linux paths: only '/' separates, a leading '/' makes the path absolute, there is no volume,
//    and every other byte (a backslash included) belongs to a name.
//  - Drive and network paths: the text starts with a letter and ':' ("E:\dir\a.txt", "E:file.txt")
//    or with a backslash ("\dir\", "\\server\share\a.txt"); both '\' and '/' separate and the full
//    path holds backslashes only.
#include <cstdint>
#include <string>

namespace boost::filesystem {
class path;
}

namespace VT::GP {

struct FileType;

class Path {
public:
    enum Kind : std::int32_t { kindNone = 0, kindFile = 1, kindFolder = 2, kindVolume = 3 };

    Path() = default;
    explicit Path(const std::string& utf8);
    explicit Path(const char* utf8);
    explicit Path(const std::u16string& utf16);

    void clear();
    void reset() { clear(); }

    // Each setter answers the parse result, which is always true. The subpath is not part of a
    // rebuilt text: setFolder, setExtension and setVolume keep the path's subpath while it stays a
    // file path (it still names the same item), and setPath takes the subpath of its text, or none.
    bool setPath(const std::string& text);
    // The folder text gets the path's separators and a trailing separator; unless `folderHasVolume`
    // the path's volume is put in front of it. A path of kind none or volume becomes a folder.
    bool setFolder(const std::string& folder, bool folderHasVolume);
    bool setExtension(const std::string& extension, bool hasDot = false);
    // A path of kind none becomes a volume.
    bool setVolume(const std::string& volume);
    // Answers whether the type differs from the previous one.
    bool setFileType(const FileType* type);
    // Files only: the single registered type that lists the extension (case-insensitive) is stored;
    // answers whether the stored type changed. No match or two matches store nothing.
    bool resolveFileType();

    bool isEmpty() const { return kind_ == kindNone; }
    Kind getKind() const { return kind_; }
    bool isRelative() const { return relative_; }
    const std::string& getFullPath() const { return fullPath_; }
    const std::string& getVolume() const { return volume_; }
    const std::string& getFolder() const { return folder_; }
    const std::string& getName() const { return name_; }
    const std::string& getExtension() const { return extension_; }
    const std::string& getContainerSubpath() const { return subpath_; }
    const FileType* getFileType() const { return fileType_; }

    // The separator of this path's shape: '/' for Linux paths, '\' for drive and network paths.
    char getSeparator() const { return separatorFor(fullPath_); }
    static char separatorFor(const std::string& text);

    std::string getFolderPath(bool withVolume) const;
    std::string getExtensionWithoutDot() const;

    // Whether the text can name an entry of this system's file system. Drive and network paths
    // cannot (there are no drive letters or shares to resolve them against), nor can a text that
    // holds a NUL; every file-system operation answers them as not present and creates nothing.
    bool isFileSystemPath() const;

    // False for a path that is not a file-system path; a drive path asks the volume table first.
    bool exists() const;
    bool folderExists() const;

    // Clears the path and makes it the current directory as a folder; false when the directory
    // cannot be read or is 1024 UTF-16 units or longer.
    bool setToCurrentDirectory();

private:
    bool parse();
    void splitContainerSubpath();
    void normalizeSeparators();
    void split();

    std::string fullPath_;
    std::string volume_;
    std::string folder_;
    std::string name_;
    std::string extension_;
    std::string subpath_;
    const FileType* fileType_ = nullptr;
    Kind kind_ = kindNone;
    bool relative_ = false;
};

// Size of the file in bytes; 0 when it cannot be read, is not a regular file or is not a file-system
// path.
std::int64_t getFileSize(const Path& path);

// Special folder numbers of the system's folder table; those without a counterpart here are not
// present.
namespace specialFolder {
inline constexpr int desktop = 0x10;
inline constexpr int documents = 0x05;
inline constexpr int music = 0x0D;
inline constexpr int videos = 0x0E;
inline constexpr int templates = 0x15;
inline constexpr int appData = 0x1A;
inline constexpr int localAppData = 0x1C;
inline constexpr int programFiles = 0x26;
inline constexpr int pictures = 0x27;
inline constexpr int profile = 0x28;
inline constexpr int programFilesCommon = 0x2B;
inline constexpr int commonDocuments = 0x2E;
}  // namespace specialFolder

// Fills `out` with the folder (a folder path) and answers true; a folder that is not present leaves
// `out` unchanged and answers false.
bool getSpecialFolderPath(int folder, Path& out);

// The program file's own path, read once.
const boost::filesystem::path& getModulePath();

}  // namespace VT::GP
