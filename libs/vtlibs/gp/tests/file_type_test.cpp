#include "vt/gp/FileType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace VT::GP {
namespace {

class FileTypes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FileTypeRegistry::registerBuiltins()); }
    void TearDown() override { FileTypeRegistry::clear(); }
};

struct Expected {
    const char* name;
    const char* plural;
    std::vector<std::string> extensions;
    std::vector<std::uint32_t> codes;
};

TEST_F(FileTypes, BuiltInTypesByIndex)
{
    const std::uint32_t any = 0x3F3F3F3F;
    const Expected table[fileTypeIndex::count] = {
        {"Unknown", "All Files", {"*"}, {any}},
        {"Directory", "Directories", {"*"}, {any}},
        {"Volume", "Volumes", {"*"}, {any}},
        {"WAV File", "WAV Files", {"wav"}, {0x57415645, 0x57415620, 0x2E574156}},
        {"AIFF File", "AIFF Files", {"aif", "aiff"}, {0x41494646}},
        {"SD2 File", "SD2 Files", {"sd2"}, {0x53643266}},
        {"MIDI File", "MIDI Files", {"mid"}, {0x4D696469}},
        {"Executable File", "Executable Files", {"exe", "com"}, {0x4150504C}},
        {"Dynamic Link Library", "Dynamic Link Libraries", {"dll"}, {0x424E444C, 0x61506373}},
        {"GIF File", "GIF Files", {"gif"}, {0x47494620}},
        {"Bitmap File", "Bitmap Files", {"bmp"}, {0x424D5066}},
        {"Picture File", "Picture Files", {"pic"}, {0x50494354}},
        {"JPEG File", "JPEG Files", {"jpeg", "jpg", "jpe", "jfif", "jif"}, {0x4A504547}},
        {"PNG File", "PNG Files", {"png"}, {0x504E4766}},
        {"True Type Font", "True Type Fonts", {"ttf"}, {0x7466696C}},
        {"XML File", "XML Files", {"xml"}, {any}},
    };
    EXPECT_EQ(FileTypeRegistry::typeCount(), 16u);
    EXPECT_EQ(FileTypeRegistry::groupCount(), 20u);

    std::vector<const FileType*> listed;
    FileTypeRegistry::forEachType([&](const FileType& t) {
        listed.push_back(&t);
        return true;
    });
    ASSERT_EQ(listed.size(), 16u);
    for (int i = 0; i < fileTypeIndex::count; ++i) {
        SCOPED_TRACE(table[i].name);
        const FileType* t = getFileType(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t, listed[static_cast<std::size_t>(i)]);  // registration order is index order
        EXPECT_EQ(t->name, table[i].name);
        EXPECT_EQ(t->pluralName, table[i].plural);
        EXPECT_EQ(t->extensions, table[i].extensions);
        EXPECT_EQ(t->typeCodes, table[i].codes);
        ASSERT_NE(t->ownGroup, nullptr);
        EXPECT_EQ(t->ownGroup->name, t->name);
        EXPECT_EQ(t->ownGroup->pluralName, t->pluralName);
        EXPECT_EQ(t->ownGroup->types, std::vector<FileType*>{const_cast<FileType*>(t)});
    }
}

TEST_F(FileTypes, BuiltInGroupsFollowTheOwnGroups)
{
    struct Group {
        const char* name;
        const char* plural;
        std::vector<int> members;
    };
    const Group groups[fileTypeGroupIndex::count] = {
        {"Unknown", "All Files", {fileTypeIndex::unknown}},
        {"Audio File", "Audio Files", {fileTypeIndex::wav, fileTypeIndex::aiff}},
        {"Sample File", "Sample Files", {}},
        {"Bitmap File", "Bitmap Files", {}},
        {"Midi Sequence", "Midi Sequences", {fileTypeIndex::midi}},
    };
    std::vector<const FileTypeGroup*> listed;
    FileTypeRegistry::forEachGroup([&](const FileTypeGroup& g) {
        listed.push_back(&g);
        return true;
    });
    ASSERT_EQ(listed.size(), 20u);
    EXPECT_EQ(getFileTypeGroup(fileTypeGroupIndex::all), getFileType(fileTypeIndex::unknown)->ownGroup);
    for (int i = 0; i < fileTypeGroupIndex::count; ++i) {
        const FileTypeGroup* g = getFileTypeGroup(i);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->name, groups[i].name);
        EXPECT_EQ(g->pluralName, groups[i].plural);
        std::vector<FileType*> members;
        for (int m : groups[i].members)
            members.push_back(getFileType(m));
        EXPECT_EQ(g->types, members) << g->name;
        if (i > 0) {
            EXPECT_EQ(g, listed[15 + static_cast<std::size_t>(i)]);  // after the 16 own groups
        }
    }
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(listed[i], getFileType(static_cast<int>(i))->ownGroup);
}

TEST_F(FileTypes, NothingIsCreatedOutsideRegistration)
{
    const std::uint32_t code = fourCharCode("TEST");
    EXPECT_EQ(FileTypeRegistry::addType("Test File", "Test Files", "tst", &code), nullptr);
    EXPECT_EQ(FileTypeRegistry::addGroup("Test Group", "Test Groups"), nullptr);
    EXPECT_EQ(FileTypeRegistry::typeCount(), 16u);
    EXPECT_EQ(FileTypeRegistry::groupCount(), 20u);

    // Existing records still take extensions, codes and members; foreign records are ignored.
    FileType* png = getFileType(fileTypeIndex::png);
    FileTypeRegistry::addExtension("apng", png);
    FileTypeRegistry::addTypeCode(code, png);
    FileTypeRegistry::addTypeToGroup(png, getFileTypeGroup(fileTypeGroupIndex::bitmap));
    EXPECT_EQ(png->extensions, (std::vector<std::string>{"png", "apng"}));
    EXPECT_EQ(png->typeCodes, (std::vector<std::uint32_t>{0x504E4766, code}));
    EXPECT_EQ(getFileTypeGroup(fileTypeGroupIndex::bitmap)->types, std::vector<FileType*>{png});

    FileType foreign;
    FileTypeGroup foreignGroup;
    FileTypeRegistry::addExtension("x", &foreign);
    FileTypeRegistry::addTypeCode(code, &foreign);
    FileTypeRegistry::addTypeToGroup(png, &foreignGroup);
    FileTypeRegistry::addExtension("x", nullptr);
    EXPECT_TRUE(foreign.extensions.empty());
    EXPECT_TRUE(foreign.typeCodes.empty());
    EXPECT_TRUE(foreignGroup.types.empty());
}

TEST_F(FileTypes, IndicesOutsideTheTablesAnswerNull)
{
    for (int index : {-1, fileTypeIndex::count, 1000})
        EXPECT_EQ(getFileType(index), nullptr) << index;
    for (int index : {-1, fileTypeGroupIndex::count, 1000})
        EXPECT_EQ(getFileTypeGroup(index), nullptr) << index;
    EXPECT_NE(getFileType(fileTypeIndex::count - 1), nullptr);
    EXPECT_NE(getFileTypeGroup(fileTypeGroupIndex::count - 1), nullptr);
}

TEST_F(FileTypes, FallbacksForNull)
{
    EXPECT_EQ(fileTypeOrUnknown(nullptr), getFileType(fileTypeIndex::unknown));
    EXPECT_EQ(fileTypeOrUnknown(getFileType(fileTypeIndex::xml)), getFileType(fileTypeIndex::xml));
    EXPECT_EQ(fileTypeGroupOrDefault(nullptr), getFileType(fileTypeIndex::unknown)->ownGroup);
    EXPECT_EQ(fileTypeGroupOrDefault(getFileTypeGroup(fileTypeGroupIndex::audio)),
              getFileTypeGroup(fileTypeGroupIndex::audio));
}

TEST_F(FileTypes, RegisteringTwiceAddsNothingAndClearRebuilds)
{
    const FileType* jpeg = getFileType(fileTypeIndex::jpeg);
    EXPECT_TRUE(FileTypeRegistry::registerBuiltins());
    EXPECT_EQ(FileTypeRegistry::typeCount(), 16u);
    EXPECT_EQ(FileTypeRegistry::groupCount(), 20u);
    EXPECT_EQ(getFileType(fileTypeIndex::jpeg), jpeg);

    FileTypeRegistry::clear();
    EXPECT_FALSE(FileTypeRegistry::isRegistered());
    EXPECT_EQ(FileTypeRegistry::typeCount(), 0u);
    EXPECT_EQ(FileTypeRegistry::groupCount(), 0u);
    EXPECT_EQ(getFileType(fileTypeIndex::jpeg), nullptr);
    EXPECT_EQ(getFileTypeGroup(fileTypeGroupIndex::audio), nullptr);
    FileTypeRegistry::clear();  // a second clear does nothing

    ASSERT_TRUE(FileTypeRegistry::registerBuiltins());
    EXPECT_EQ(FileTypeRegistry::typeCount(), 16u);
    EXPECT_EQ(FileTypeRegistry::groupCount(), 20u);
    EXPECT_EQ(getFileType(fileTypeIndex::jpeg)->extensions.size(), 5u);
    EXPECT_EQ(getFileTypeGroup(fileTypeGroupIndex::audio)->types.size(), 2u);
    // The phase closed again, so the rebuilt registry is fixed like the first.
    EXPECT_EQ(FileTypeRegistry::addGroup("Late", "Lates"), nullptr);
}

TEST_F(FileTypes, ReadersAndWritersOfRecordsShareTheMutex)
{
    FileType* wav = getFileType(fileTypeIndex::wav);
    const std::vector<std::string> had = wav->extensions;
    std::size_t othersHad = 0;
    FileTypeRegistry::forEachType([&](const FileType& t) {
        othersHad += &t == wav ? 0 : t.extensions.size();
        return true;
    });
    std::thread writer([wav] {
        for (int i = 0; i < 200; ++i)
            FileTypeRegistry::addExtension(std::string("w").append(std::to_string(i)), wav);
    });
    // Each walk sees whole additions in their order: what the type had, then w0 .. w(k-1) for a k
    // that never goes back; the other types stay as they were.
    std::size_t lastCount = 0;
    std::vector<std::string> broken;
    for (int i = 0; i < 200; ++i) {
        std::size_t others = 0;
        FileTypeRegistry::forEachType([&](const FileType& t) {
            if (&t != wav) {
                others += t.extensions.size();
                return true;
            }
            const std::vector<std::string>& e = t.extensions;
            bool whole = e.size() >= had.size() && e.size() >= lastCount &&
                         std::equal(had.begin(), had.end(), e.begin());
            for (std::size_t j = had.size(); whole && j < e.size(); ++j)
                whole = e[j] == std::string("w").append(std::to_string(j - had.size()));
            if (!whole)
                broken.push_back(::testing::PrintToString(e));
            lastCount = e.size();
            return true;
        });
        if (others != othersHad)
            broken.push_back("the other types changed: " + std::to_string(others));
    }
    writer.join();
    EXPECT_TRUE(broken.empty()) << (broken.empty() ? std::string() : broken.front());
    EXPECT_EQ(wav->extensions.size(), had.size() + 200);
}

}  // namespace
}  // namespace VT::GP
