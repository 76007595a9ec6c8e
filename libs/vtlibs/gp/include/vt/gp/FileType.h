#pragma once
// The file-type registry: the kinds of file the library knows (names, extensions, four-character
// type codes) and the groups that collect them. Start-up registers the built-in set, shut-down
// clears it; new types and groups can be made only while that registration runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VT::GP {

struct FileTypeGroup;

struct FileType {
    std::string name;
    std::string pluralName;
    FileTypeGroup* ownGroup = nullptr;
    std::vector<std::string> extensions;  // without the dot; "*" for the types no file name matches
    std::vector<std::uint32_t> typeCodes;
};

struct FileTypeGroup {
    std::string name;
    std::string pluralName;
    std::vector<FileType*> types;
};

// A four-character code, first character in the most significant byte.
constexpr std::uint32_t fourCharCode(const char (&c)[5])
{
    return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
           (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

namespace fileTypeIndex {
inline constexpr int unknown = 0;
inline constexpr int directory = 1;
inline constexpr int volume = 2;
inline constexpr int wav = 3;
inline constexpr int aiff = 4;
inline constexpr int sd2 = 5;
inline constexpr int midi = 6;
inline constexpr int executable = 7;
inline constexpr int dynamicLibrary = 8;
inline constexpr int gif = 9;
inline constexpr int bitmap = 10;
inline constexpr int picture = 11;
inline constexpr int jpeg = 12;
inline constexpr int png = 13;
inline constexpr int trueTypeFont = 14;
inline constexpr int xml = 15;
inline constexpr int count = 16;
}  // namespace fileTypeIndex

namespace fileTypeGroupIndex {
inline constexpr int all = 0;
inline constexpr int audio = 1;
inline constexpr int sample = 2;
inline constexpr int bitmap = 3;
inline constexpr int midiSequence = 4;
inline constexpr int count = 5;
}  // namespace fileTypeGroupIndex

class FileTypeRegistry {
public:
    // Registers the built-in types and groups once; always true.
    static bool registerBuiltins();
    // Deletes every type and group; the registry is unregistered afterwards.
    static void clear();

    // Null outside the registration of the built-in set. `code` may be null (no code).
    static FileType* addType(const std::string& name, const std::string& pluralName,
                             const std::string& extension, const std::uint32_t* code);
    static FileTypeGroup* addGroup(const std::string& name, const std::string& pluralName);
    // These append only to records the registry holds.
    static void addExtension(const std::string& extension, FileType* type);
    static void addTypeCode(std::uint32_t code, FileType* type);
    static void addTypeToGroup(FileType* type, FileTypeGroup* group);

    static bool isRegistered();
    static std::size_t typeCount();
    static std::size_t groupCount();
    // Calls `visit` for each type in registration order, under the registry's mutex, until it
    // answers false. `visit` must not call back into the registry.
    static void forEachType(const std::function<bool(const FileType&)>& visit);
    static void forEachGroup(const std::function<bool(const FileTypeGroup&)>& visit);
};

// The built-in entries by index (types 0..15, groups 0..4); null when unregistered or out of range.
FileType* getFileType(int index);
FileTypeGroup* getFileTypeGroup(int index);
const FileType* fileTypeOrUnknown(const FileType* type);
const FileTypeGroup* fileTypeGroupOrDefault(const FileTypeGroup* group);

}  // namespace VT::GP
