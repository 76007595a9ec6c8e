#include "vt/gp/FileType.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace VT::GP {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<FileType>> types;
    std::vector<std::unique_ptr<FileTypeGroup>> groups;
    std::array<FileType*, fileTypeIndex::count> typeIndex{};
    std::array<FileTypeGroup*, fileTypeGroupIndex::count> groupIndex{};
    std::atomic<bool> registered{false};
    // Creation is allowed only while a phase is open; it remembers where it began so that a
    // phase that was interrupted by another one does not claim to have closed.
    bool phaseOpen = false;
    std::size_t phaseTypes = 0;
    std::size_t phaseGroups = 0;
    unsigned phaseCounter = 0;
};

Registry& registry()
{
    static Registry r;
    return r;
}

bool holds(const Registry& r, const FileType* type)
{
    return std::any_of(r.types.begin(), r.types.end(), [type](const auto& t) { return t.get() == type; });
}

bool holds(const Registry& r, const FileTypeGroup* group)
{
    return std::any_of(r.groups.begin(), r.groups.end(), [group](const auto& g) { return g.get() == group; });
}

struct Builtin {
    const char* name;
    const char* plural;
    std::vector<const char*> extensions;
    std::vector<std::uint32_t> codes;
};

const std::vector<Builtin>& builtins()
{
    static const std::uint32_t any = fourCharCode("????");
    static const std::vector<Builtin> table = {
        {"Unknown", "All Files", {"*"}, {any}},
        {"Directory", "Directories", {"*"}, {any}},
        {"Volume", "Volumes", {"*"}, {any}},
        {"WAV File",
         "WAV Files",
         {"wav"},
         {fourCharCode("WAVE"), fourCharCode("WAV "), fourCharCode(".WAV")}},
        {"AIFF File", "AIFF Files", {"aif", "aiff"}, {fourCharCode("AIFF")}},
        {"SD2 File", "SD2 Files", {"sd2"}, {fourCharCode("Sd2f")}},
        {"MIDI File", "MIDI Files", {"mid"}, {fourCharCode("Midi")}},
        {"Executable File", "Executable Files", {"exe", "com"}, {fourCharCode("APPL")}},
        {"Dynamic Link Library",
         "Dynamic Link Libraries",
         {"dll"},
         {fourCharCode("BNDL"), fourCharCode("aPcs")}},
        {"GIF File", "GIF Files", {"gif"}, {fourCharCode("GIF ")}},
        {"Bitmap File", "Bitmap Files", {"bmp"}, {fourCharCode("BMPf")}},
        {"Picture File", "Picture Files", {"pic"}, {fourCharCode("PICT")}},
        {"JPEG File", "JPEG Files", {"jpeg", "jpg", "jpe", "jfif", "jif"}, {fourCharCode("JPEG")}},
        {"PNG File", "PNG Files", {"png"}, {fourCharCode("PNGf")}},
        {"True Type Font", "True Type Fonts", {"ttf"}, {fourCharCode("tfil")}},
        {"XML File", "XML Files", {"xml"}, {any}},
    };
    return table;
}

}  // namespace

bool FileTypeRegistry::registerBuiltins()
{
    Registry& r = registry();
    if (r.registered)
        return true;
    r.registered = true;

    std::size_t openedTypes = 0;
    std::size_t openedGroups = 0;
    unsigned openedCounter = 0;
    {
        std::lock_guard lock(r.mutex);
        if (!r.phaseOpen) {
            r.phaseOpen = true;
            r.phaseTypes = r.types.size();
            r.phaseGroups = r.groups.size();
            ++r.phaseCounter;
        }
        openedTypes = r.phaseTypes;
        openedGroups = r.phaseGroups;
        openedCounter = r.phaseCounter;
    }

    const auto& table = builtins();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Builtin& b = table[i];
        FileType* type = addType(b.name, b.plural, b.extensions.front(), &b.codes.front());
        r.typeIndex[i] = type;
        for (std::size_t e = 1; e < b.extensions.size(); ++e)
            addExtension(b.extensions[e], type);
        for (std::size_t c = 1; c < b.codes.size(); ++c)
            addTypeCode(b.codes[c], type);
    }

    r.groupIndex[fileTypeGroupIndex::all] = r.typeIndex[fileTypeIndex::unknown]->ownGroup;
    r.groupIndex[fileTypeGroupIndex::audio] = addGroup("Audio File", "Audio Files");
    r.groupIndex[fileTypeGroupIndex::sample] = addGroup("Sample File", "Sample Files");
    r.groupIndex[fileTypeGroupIndex::bitmap] = addGroup("Bitmap File", "Bitmap Files");
    r.groupIndex[fileTypeGroupIndex::midiSequence] = addGroup("Midi Sequence", "Midi Sequences");
    addTypeToGroup(r.typeIndex[fileTypeIndex::wav], r.groupIndex[fileTypeGroupIndex::audio]);
    addTypeToGroup(r.typeIndex[fileTypeIndex::aiff], r.groupIndex[fileTypeGroupIndex::audio]);
    addTypeToGroup(r.typeIndex[fileTypeIndex::midi], r.groupIndex[fileTypeGroupIndex::midiSequence]);

    std::lock_guard lock(r.mutex);
    if (r.phaseOpen && r.phaseTypes == openedTypes && r.phaseGroups == openedGroups &&
        r.phaseCounter == openedCounter)
        r.phaseOpen = false;
    return true;
}

void FileTypeRegistry::clear()
{
    Registry& r = registry();
    if (!r.registered)
        return;
    std::lock_guard lock(r.mutex);
    // Every record goes, those of the last phase included, so the phase is forgotten as well.
    r.phaseOpen = false;
    r.phaseTypes = 0;
    r.phaseGroups = 0;
    r.types.clear();
    r.groups.clear();
    r.typeIndex.fill(nullptr);
    r.groupIndex.fill(nullptr);
    r.registered = false;
}

FileType* FileTypeRegistry::addType(const std::string& name, const std::string& pluralName,
                                    const std::string& extension, const std::uint32_t* code)
{
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (!r.registered || !r.phaseOpen)
            return nullptr;
    }
    FileTypeGroup* own = addGroup(name, pluralName);
    FileType* type = nullptr;
    {
        std::lock_guard lock(r.mutex);
        auto record = std::make_unique<FileType>();
        record->name = name;
        record->pluralName = pluralName;
        record->ownGroup = own;
        type = record.get();
        r.types.push_back(std::move(record));
    }
    addExtension(extension, type);
    if (code)
        addTypeCode(*code, type);
    addTypeToGroup(type, own);
    return type;
}

FileTypeGroup* FileTypeRegistry::addGroup(const std::string& name, const std::string& pluralName)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.registered || !r.phaseOpen)
        return nullptr;
    auto record = std::make_unique<FileTypeGroup>();
    record->name = name;
    record->pluralName = pluralName;
    FileTypeGroup* group = record.get();
    r.groups.push_back(std::move(record));
    return group;
}

void FileTypeRegistry::addExtension(const std::string& extension, FileType* type)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (type && holds(r, type))
        type->extensions.push_back(extension);
}

void FileTypeRegistry::addTypeCode(std::uint32_t code, FileType* type)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (type && holds(r, type))
        type->typeCodes.push_back(code);
}

void FileTypeRegistry::addTypeToGroup(FileType* type, FileTypeGroup* group)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (type && group && holds(r, group))
        group->types.push_back(type);
}

bool FileTypeRegistry::isRegistered() { return registry().registered; }

std::size_t FileTypeRegistry::typeCount()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.types.size();
}

std::size_t FileTypeRegistry::groupCount()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.groups.size();
}

void FileTypeRegistry::forEachType(const std::function<bool(const FileType&)>& visit)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& t : r.types)
        if (!visit(*t))
            return;
}

void FileTypeRegistry::forEachGroup(const std::function<bool(const FileTypeGroup&)>& visit)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& g : r.groups)
        if (!visit(*g))
            return;
}

namespace {
// An index beyond the table answers no entry instead of reading past it.
template <typename Table> auto entryAt(const Table& table, int index) -> typename Table::value_type
{
    return index >= 0 && static_cast<std::size_t>(index) < table.size()
               ? table[static_cast<std::size_t>(index)]
               : nullptr;
}
}  // namespace

FileType* getFileType(int index) { return entryAt(registry().typeIndex, index); }

FileTypeGroup* getFileTypeGroup(int index) { return entryAt(registry().groupIndex, index); }

const FileType* fileTypeOrUnknown(const FileType* type)
{
    return type ? type : getFileType(fileTypeIndex::unknown);
}

const FileTypeGroup* fileTypeGroupOrDefault(const FileTypeGroup* group)
{
    return group ? group : getFileTypeGroup(fileTypeGroupIndex::all);
}

}  // namespace VT::GP
