// Container files: written in parts through the container storage, reopened, and read back item by
// item through subpaths, item storages, paths and file streams.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ContainerFiles.h"
#include "vt/gp/FileContainerItemStorage.h"
#include "vt/gp/FileContainerStorage.h"
#include "vt/gp/FileStream.h"
#include "vt/gp/FileType.h"

namespace VT::GP {
namespace {

using testing::container;
using testing::Item;
using testing::Region;
using testing::ScratchFolder;
using testing::u32At;
namespace cf = containerFormat;

std::string pattern(std::size_t count, int seed)
{
    std::string s(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31) % 251);
    return s;
}

// The bytes an item storage on `path` reads, or "<failed>".
std::string readItem(const std::string& path)
{
    FileContainerItemStorage item;
    if (!item.open(Path(path), IStorage::modeRead, FileStorage::lockNone))
        return "<failed>";
    std::string bytes;
    char buf[333];
    for (;;) {
        const std::uint32_t got = item.read(buf, sizeof buf);
        bytes.append(buf, got);
        if (got < sizeof buf)
            break;
    }
    return bytes;
}

class ContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FileTypeRegistry::registerBuiltins(); }
    static void TearDownTestSuite() { FileTypeRegistry::clear(); }

    // Writes the bytes as a container through the storage, split into parts of `limit` bytes.
    void write(const std::string& name, const std::string& bytes, std::int64_t limit)
    {
        FileContainerStorage c;
        ASSERT_TRUE(c.open(Path(folder.file(name)), IStorage::modeWrite, false, limit)) << c.getLastError();
        ASSERT_EQ(c.writeLarge(bytes.data(), static_cast<std::int64_t>(bytes.size())),
                  static_cast<std::int64_t>(bytes.size()));
        ASSERT_TRUE(c.commit(-1, std::string())) << c.getLastError();
    }

    ScratchFolder folder;
};

const std::vector<Item> drumItems = {
    {"kick", 42, 1, pattern(500, 1), {1, 2, 3, 4}},
    {"snare", 7, 1, pattern(500, 2), {}},
    {"hat", 3, 1, pattern(40, 3), {}},
    {"crash", 11, 1, pattern(400, 4), {}},
};

TEST_F(ContainerTest, WrittenInPartsReopenedAndReadBackByteForByte)
{
    const std::string bytes = container({Region{drumItems}});
    ASSERT_GT(bytes.size(), 2000u);
    ASSERT_LT(bytes.size(), 3000u);
    write("drums.pack", bytes, 1000);

    // The bytes as written, but for the part count in the part-information block, which follows the
    // content block and its payload.
    const std::size_t count = cf::headerBlockSize + 7 + cf::blockPartCountOffset;
    std::string expected = bytes;
    expected[count] = 3;
    testing::keepAsFuzzSeed("three_parts", expected);
    const std::string parts =
        folder.contentOf("drums.pack") + folder.contentOf("drums.part1") + folder.contentOf("drums.part2");
    EXPECT_TRUE(parts == expected);
    EXPECT_EQ(u32At(parts, count), 3u);
    EXPECT_EQ(folder.contentOf("drums.pack").size(), 1000u);
    EXPECT_FALSE(folder.has("drums.part3"));

    FileContainerStorage c;
    ASSERT_TRUE(
        c.open(Path(folder.file("drums.pack")), IStorage::modeRead, false, FileContainerStorage::noLimit))
        << c.getLastError();
    EXPECT_EQ(c.getPartCount(), 3u);
    EXPECT_EQ(c.getTotalSize(), static_cast<std::int64_t>(bytes.size()));
    ASSERT_EQ(c.getTocs().size(), 1u);
    EXPECT_EQ(c.getTocs()[0].regionOffset, static_cast<std::int64_t>(2 * cf::headerBlockSize + 7));
    ItemInformation kick;
    ASSERT_TRUE(c.findItemByName("kick", FileContainerParser::newestVersion, kick));
    EXPECT_EQ(kick.id, 42u);
    EXPECT_EQ(kick.carried, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(kick.regionOffset, c.getTocs()[0].regionOffset);

    const std::string file = folder.file("drums.pack");
    for (const Item& item : drumItems) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(readItem(file + "<" + item.name), item.data);
        EXPECT_EQ(readItem(file + "<<" + std::to_string(item.id) + ">"), item.data);
        const Path path(file + "<" + item.name);
        EXPECT_TRUE(path.exists());
        EXPECT_EQ(getFileSize(path), static_cast<std::int64_t>(item.data.size()));

        FileStream stream;
        ASSERT_TRUE(stream.open(path));
        std::string read(item.data.size(), '\0');
        EXPECT_EQ(stream.readBytes(read.data(), static_cast<std::uint32_t>(read.size())), read.size());
        EXPECT_EQ(read, item.data);
        EXPECT_EQ(stream.readU8(), 0u);  // nothing beyond the item
    }
    // An item storage that locks holds its part files against other lockers.
    FileContainerItemStorage locked;
    ASSERT_TRUE(locked.open(Path(file + "<kick"), IStorage::modeRead, FileStorage::lockFailAtOnce));
    EXPECT_TRUE(locked.isLocked());
    FileStorage other;
    EXPECT_FALSE(other.open(Path(file), IStorage::modeRead, FileStorage::lockFailAtOnce));
    locked.open(Path(file + "<nothing"), IStorage::modeRead, FileStorage::lockFailAtOnce);
    EXPECT_TRUE(other.open(Path(file), IStorage::modeRead, FileStorage::lockFailAtOnce));
    other.close();

    // Without a subpath, a stream reads the container's own bytes.
    FileStream raw;
    ASSERT_TRUE(raw.open(Path(file)));
    std::string marker(16, '\0');
    raw.readBytes(marker.data(), 16);
    EXPECT_EQ(marker, std::string(cf::headerBlockMarker));
}

TEST_F(ContainerTest, ANestedContainerReadsThroughATwoLevelSubpath)
{
    const std::vector<Item> inner = {{"snare", 1, 1, pattern(500, 5), {}},
                                     {"kick", 42, 1, pattern(300, 6), {}}};
    const std::string innerBytes = container({Region{inner, true}}, true, u"inner");
    const std::string outer =
        container({Region{{{"hat", 3, 1, pattern(600, 7), {}}, {"kits", 5, 1, innerBytes, {}}}}});
    testing::keepAsFuzzSeed("nested", outer);
    // The inner container spans the boundary between the first two parts.
    write("set.pack", outer, 1500);
    ASSERT_TRUE(folder.has("set.part1"));

    const std::string file = folder.file("set.pack");
    EXPECT_EQ(readItem(file + "<kits<snare"), inner[0].data);
    EXPECT_EQ(readItem(file + "<kits<<42>"), inner[1].data);
    EXPECT_EQ(readItem(file + "<<5><kick"), inner[1].data);
    EXPECT_EQ(readItem(file + "<kits"), innerBytes);
    EXPECT_EQ(getFileSize(Path(file + "<kits<snare")), 500);

    FileContainerStorage c;
    ASSERT_TRUE(c.open(Path(file), IStorage::modeRead, false, FileContainerStorage::noLimit));
    ASSERT_TRUE(c.openContentFromSubpath("<<5><<1>"));
    EXPECT_EQ(c.getSubpath(), "<kits<snare");
    EXPECT_EQ(getContentLength(c), 500);
    const FileContainerParser* level = c.getInnermost();
    ASSERT_NE(level->getParent(), nullptr);
    EXPECT_EQ(level->getParent()->getItem().name, "kits");
    std::string parent;
    EXPECT_TRUE(level->buildParentSubpath(parent));
    EXPECT_EQ(parent, "<kits");
    // Once a level below is open, a level answers no lookups of its own.
    ItemInformation found;
    EXPECT_FALSE(c.findItemByName("hat", FileContainerParser::newestVersion, found));

    // A plain item is no container: its second segment is not found, and nothing stays open.
    EXPECT_FALSE(c.openContentFromSubpath("<hat<snare"));
    // The walk over the plain item's bytes tells why.
    EXPECT_EQ(
        c.getLastError().rfind("Error: openContentFromSubpath failed (<hat<snare - error/name not found). "
                               "Error: getAvailableTocsFromRange failed (stream read marker error)",
                               0),
        0u)
        << c.getLastError();
    EXPECT_EQ(c.getInnermost(), &c);
    EXPECT_EQ(c.getSubpath(), "");
    EXPECT_EQ(getContentLength(c), 0);
    EXPECT_TRUE(c.findItemByName("hat", FileContainerParser::newestVersion, found));
}

TEST_F(ContainerTest, ACommitAfterChangesIsThereWhenReopened)
{
    const std::string bytes = container({Region{drumItems}}, true, u"a rather long kit name");
    write("kit.pack", bytes, 1000);
    const std::string file = folder.file("kit.pack");
    const std::string kickV2 = pattern(1200, 9);
    // A further table of contents at the end holds a newer kick and a new item.
    const std::string appended =
        testing::region(Region{{{"kick", 42, 2, kickV2, {}}, {"tom", 8, 1, "tom", {}}}});
    {
        FileContainerStorage c;
        ASSERT_TRUE(c.open(Path(file), IStorage::modeReadWrite, false, 1000)) << c.getLastError();
        c.seek(std::int64_t{0}, IStorage::originEnd);
        ASSERT_EQ(c.writeLarge(appended.data(), static_cast<std::int64_t>(appended.size())),
                  static_cast<std::int64_t>(appended.size()));
        ASSERT_TRUE(c.commit(7, "kit")) << c.getLastError();
        EXPECT_EQ(c.getCallerValue(), 7);
    }
    const std::string part0 = folder.contentOf("kit.pack");
    const std::size_t parts = (bytes.size() + appended.size() + 999) / 1000;
    ASSERT_TRUE(folder.has("kit.part" + std::to_string(parts - 1)));
    EXPECT_EQ(u32At(part0, cf::headerBlockSize + 7 + cf::blockPartCountOffset), parts);
    EXPECT_EQ(u32At(part0, cf::headerBlockSize + 7 + cf::blockCallerValueOffset), 7u);
    // The new name ends the field: nothing of the longer old one is left behind it.
    EXPECT_EQ(part0.substr(cf::blockNameOffset, cf::blockNameBytes),
              std::string("k\0i\0t\0", 6) + std::string(cf::blockNameBytes - 6, '\0'));

    FileContainerStorage c;
    ASSERT_TRUE(c.open(Path(file), IStorage::modeRead, false, FileContainerStorage::noLimit))
        << c.getLastError();
    EXPECT_EQ(c.getTocs().size(), 2u);
    EXPECT_EQ(c.getCallerValue(), 7);
    EXPECT_EQ(readItem(file + "<kick"), kickV2);
    EXPECT_EQ(readItem(file + "<tom"), "tom");
    EXPECT_EQ(readItem(file + "<snare"), drumItems[1].data);
    ItemInformation old;
    ASSERT_TRUE(c.findItemById(42, 1, old));
    std::string oldBytes(static_cast<std::size_t>(old.length), '\0');
    c.seek(old.start, IStorage::originBegin);
    EXPECT_EQ(c.readLarge(oldBytes.data(), old.length), old.length);
    EXPECT_EQ(oldBytes, drumItems[0].data);
}

TEST_F(ContainerTest, EachNewPartRewritesThePartCount)
{
    const std::string file = folder.file("grow.pack");
    FileContainerStorage c;
    ASSERT_TRUE(c.open(Path(file), IStorage::modeWrite, false, 1000));
    const std::string head = testing::headerBlock(cf::blockTypePartInformation, 0, {}, 1);
    ASSERT_EQ(c.write(head.data(), 256), 256u);
    const std::string filler = pattern(900, 1);
    for (const auto& [size, parts] : {std::pair{1100u, 2u}, {2050u, 3u}}) {
        while (c.getTotalSize() < size)
            ASSERT_EQ(c.write(filler.data(), 50), 50u);
        EXPECT_TRUE(folder.has(parts == 2 ? "grow.part1" : "grow.part2"));
        EXPECT_EQ(u32At(folder.contentOf("grow.pack"), cf::blockPartCountOffset), parts);
    }
}

TEST_F(ContainerTest, LookupsTakeTheAskedVersionAndTheRecordSizeOfTheirRegion)
{
    // Region 1 has small records; region 2 large ones and a mapping table.
    const std::string bytes = container(
        {Region{{{"kick", 42, 1, "kick one", {}}, {"snare", 9, 1, "snare", {}}, {"hat", 12, 1, "hat", {}}}},
         Region{{{"ride", 50, 1, "ride", {}}, {"kick", 42, 2, "kick two", {}}}, true, 1}},
        false);
    testing::keepAsFuzzSeed("versions", bytes);
    folder.put("v.pack", bytes);
    FileContainerStorage c;
    ASSERT_TRUE(
        c.open(Path(folder.file("v.pack")), IStorage::modeRead, false, FileContainerStorage::noLimit));
    ASSERT_EQ(c.getTocs().size(), 2u);
    EXPECT_EQ(c.getTocs()[1].recordSize(), 640u);
    EXPECT_TRUE(c.getTocs()[1].hasMapping);

    struct Case {
        const char* name;  // null: by id
        std::uint32_t id;
        std::int32_t version;
        const char* data;  // null: not found
    };
    const Case cases[] = {
        {"kick", 0, -1, "kick two"}, {"kick", 0, 1, "kick one"},    {"kick", 0, 2, "kick two"},
        {"kick", 0, 3, nullptr},     {nullptr, 42, -1, "kick two"}, {nullptr, 42, 1, "kick one"},
        {nullptr, 50, -1, "ride"},   {nullptr, 12, -1, "hat"},      {"snare", 0, -1, "snare"},
        {"Snare", 0, -1, nullptr},   {nullptr, 13, -1, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name ? k.name : "id " + std::to_string(k.id)) + " v" +
                     std::to_string(k.version));
        ItemInformation info;
        const bool found =
            k.name ? c.findItemByName(k.name, k.version, info) : c.findItemById(k.id, k.version, info);
        ASSERT_EQ(found, k.data != nullptr);
        if (!found)
            continue;
        std::string got(static_cast<std::size_t>(info.length), '\0');
        c.seek(info.start, IStorage::originBegin);
        EXPECT_EQ(c.read(got.data(), static_cast<std::uint32_t>(got.size())), got.size());
        EXPECT_EQ(got, k.data);
        ItemLocation where;
        ASSERT_TRUE(k.name ? c.findItemLocationByName(k.name, k.version, where)
                           : c.findItemLocationById(k.id, k.version, where));
        EXPECT_EQ(where.start, info.start);
        EXPECT_EQ(where.bytesInFirstPart, info.length);
    }
}

TEST_F(ContainerTest, TheLastItemEndsAtTheEndRecordOrAtTheDataAreaSize)
{
    for (const auto& [endOffset, length] : {std::pair{25u, 15}, {0u, 20}}) {
        SCOPED_TRACE(endOffset);
        const std::string bytes = testing::tocRecord(2, 0, 30) + testing::itemRecord(0, 1, 1, "a") +
                                  testing::itemRecord(10, 2, 1, "b") +
                                  testing::itemRecord(endOffset, 0, 0, "") + pattern(30, 1);
        folder.put("end.pack", bytes);
        EXPECT_EQ(getFileSize(Path(folder.file("end.pack<b"))), length);
        EXPECT_EQ(readItem(folder.file("end.pack<b")),
                  pattern(30, 1).substr(10, static_cast<std::size_t>(length)));
        EXPECT_EQ(getFileSize(Path(folder.file("end.pack<a"))), 10);
    }
}

TEST_F(ContainerTest, SubpathsNameItemsByNameOrId)
{
    folder.put("s.pack", container({Region{drumItems}}));
    FileContainerStorage c;
    ASSERT_TRUE(
        c.open(Path(folder.file("s.pack")), IStorage::modeRead, false, FileContainerStorage::noLimit));
    struct Case {
        const char* subpath;
        const char* failure;  // null: opens, and the stored subpath is `stored`
        const char* stored;
    };
    const Case cases[] = {
        {"<kick", nullptr, "<kick"},
        {"<<42>", nullptr, "<kick"},
        {"<<0042>", nullptr, "<kick"},
        {"<<42", "malformed/no id sep", nullptr},
        {"<<x>", "malformed/no id", nullptr},
        {"<<42x>", "malformed/no id", nullptr},
        {"<< 42>", "malformed/no id", nullptr},
        {"<<-1>", "malformed/no id", nullptr},
        {"<<>", "malformed/no id", nullptr},
        {"<<4294967338>", "malformed/no id", nullptr},  // 42 beyond 32 bits
        {"<<43>", "error/id not found", nullptr},
        {"<tom", "error/name not found", nullptr},
        {"<Kick", "error/name not found", nullptr},
        {"<kick<snare", "error/name not found", nullptr},
        {"", "error/no valid subpath", nullptr},
        {"kick", "error/no valid subpath", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.subpath);
        const bool opened = c.openContentFromSubpath(k.subpath);
        EXPECT_EQ(opened, k.failure == nullptr) << c.getLastError();
        if (k.failure) {
            const std::string text =
                std::string("Error: openContentFromSubpath failed (") + k.subpath + " - " + k.failure + ").";
            EXPECT_EQ(c.getLastError().substr(0, text.size()), text);
            EXPECT_EQ(c.getInnermost(), &c);
        } else {
            EXPECT_EQ(c.getSubpath(), k.stored);
            EXPECT_EQ(getContentLength(c), 500);
        }
    }
}

TEST_F(ContainerTest, OpeningSaysWhyItFails)
{
    folder.put("plain.txt", "not a container");
    folder.put("empty.pack", "");
    folder.put("c.pack", container({Region{drumItems}}));
    struct Case {
        const char* name;
        const char* failure;  // null: opens
    };
    const std::string f = folder.path();
    const Case cases[] = {
        {"missing.pack", "Error: open failed (new file: {}/missing.pack, subpath: )."},
        {"missing.pack<kick", "Error: open failed (new file: {}/missing.pack, subpath: <kick)."},
        {"plain.txt", nullptr},
        {"plain.txt<kick", "Error: open failed - open subpath (new file: {}/plain.txt, subpath: <kick)."},
        {"empty.pack", "Error: open failed - open part (new file: {}/empty.pack)."},
        {"c.pack<kick", nullptr},
        {"c.pack<tom", "Error: open failed - open subpath (existing file: {}/c.pack, subpath: <tom)."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FileContainerStorage c;
        const bool opened =
            c.open(Path(folder.file(k.name)), IStorage::modeRead, false, FileContainerStorage::noLimit);
        ASSERT_EQ(opened, k.failure == nullptr) << c.getLastError();
        if (opened) {
            EXPECT_EQ(c.getPartCount(), 1u);
            continue;
        }
        std::string expected = k.failure;
        expected.replace(expected.find("{}"), 2, f);
        EXPECT_EQ(c.getLastError().substr(0, expected.size()), expected);
        EXPECT_FALSE(c.isOpen());
        EXPECT_EQ(c.getPartCount(), 0u);
    }
    EXPECT_FALSE(folder.has("missing.pack"));
}

TEST_F(ContainerTest, OpeningForWritingNeverOverwritesWhatIsThere)
{
    // Without a part-information block to rewrite, the first bytes belong to the file or to its
    // first table of contents: recording the part count there would destroy them.
    const std::string plain = "a file of the user's, not a container";
    const std::string headerless = container({Region{drumItems}}, false);
    folder.put("plain.pack", plain);
    folder.put("bare.pack", headerless);
    struct Case {
        const char* name;
        std::int64_t limit;
        const char* failure;
        std::string content;
    };
    const Case cases[] = {
        {"plain.pack", 1000, "Error: open failed - open part (new file: ", plain},
        {"bare.pack", 1000, "Error: open failed - integrity check (existing file: ", headerless},
        {"plain.pack", 0, "Error: open failed (part size 0, file: ", plain},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FileContainerStorage c;
        EXPECT_FALSE(c.open(Path(folder.file(k.name)), IStorage::modeReadWrite, false, k.limit));
        EXPECT_EQ(c.getLastError().rfind(k.failure, 0), 0u) << c.getLastError();
        if (k.limit > 0) {
            EXPECT_NE(c.getLastError().find("no room for the part information"), std::string::npos);
        }
        EXPECT_TRUE(folder.contentOf(k.name) == k.content);
    }
}

TEST_F(ContainerTest, PartFilesAreNamedAfterTheContainer)
{
    struct Case {
        const char* path;
        const char* part0;
        const char* part3;
        const char* folder;
    };
    const Case cases[] = {
        {"/d/pack.bin", "pack.bin", "pack.part3", "/d/"},
        {"/d/a.b.c", "a.b.c", "a.b.part3", "/d/"},
        {"/d/noext", "noext", "noext.part3", "/d/"},
        {"/d/.pack", ".pack", ".pack.part3", "/d/"},
        {"pack.bin", "pack.bin", "pack.part3", ""},
        {"D:\\packs\\drums.pack", "drums.pack", "drums.part3", "D:\\packs\\"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        FileContainerStorage c;
        EXPECT_EQ(c.getPartFileName(0), "");  // not open
        c.setBasePath(k.path);
        EXPECT_EQ(c.getPartFileName(0), k.part0);
        EXPECT_EQ(c.getPartFileName(3), k.part3);
        EXPECT_EQ(c.getPartPath(3), std::string(k.folder) + k.part3);
    }

    // A container named without a folder is in the current one.
    folder.put("here.pack", container({Region{drumItems}}));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    EXPECT_EQ(readItem("here.pack<hat"), drumItems[2].data);
    std::filesystem::current_path(before);
}

TEST_F(ContainerTest, ContainerPathsAskTheItemAndTheFileStorageTheFile)
{
    const std::string bytes = container({Region{drumItems}});
    folder.put("p.pack", bytes);
    folder.put("notes", "plain text");
    const std::string file = folder.file("p.pack");

    // The file storage opens the container file itself and takes its size from it, not the item's.
    FileStorage raw;
    ASSERT_TRUE(raw.open(Path(file + "<kick"), IStorage::modeRead, FileStorage::lockNone));
    EXPECT_EQ(raw.getSize(), static_cast<std::int64_t>(bytes.size()));
    raw.flush();
    EXPECT_EQ(raw.getSize(), static_cast<std::int64_t>(bytes.size()));

    struct Case {
        std::string path;
        bool exists;
        std::int64_t size;
    };
    const Case cases[] = {
        {file + "<kick", true, 500},
        {file + "<<3>", true, 40},
        {file + "<tom", false, 0},
        {file + "<kick<x", false, 0},
        {folder.file("notes<1>.txt"), false, 0},
        {folder.file("missing<kick"), false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(Path(k.path).exists(), k.exists);
        EXPECT_EQ(getFileSize(Path(k.path)), k.size);
        FileStream stream;
        EXPECT_EQ(stream.open(Path(k.path)), k.exists);
        EXPECT_EQ(stream.getStorage() == &stream.getItemStorage(), k.exists);
    }
}

TEST_F(ContainerTest, ItemsBeyond4GiBKeepTheir64BitSizesButDoNotOpenAsStorages)
{
    constexpr std::uint64_t big = (std::uint64_t{1} << 32) + 16;
    const std::string head = testing::tocRecord(3, 0, 16 + big + 16) + testing::itemRecord(0, 1, 1, "small") +
                             testing::itemRecord(16, 2, 1, "big") +
                             testing::itemRecord(16 + big, 3, 1, "after") +
                             testing::itemRecord(16 + big + 16, 0, 0, "") + "small item bytes";
    folder.put("huge.pack", head);
    // A sparse file: the bytes of the big item are never written.
    std::filesystem::resize_file(folder.file("huge.pack"), 5 * 160 + 16 + big + 16);
    const std::string file = folder.file("huge.pack");

    EXPECT_EQ(getFileSize(Path(file + "<big")), static_cast<std::int64_t>(big));
    EXPECT_EQ(getFileSize(Path(file + "<after")), 16);
    EXPECT_EQ(readItem(file + "<small"), "small item bytes");
    EXPECT_EQ(readItem(file + "<big"), "<failed>");
    EXPECT_EQ(readItem(file + "<after"), "<failed>");
}

}  // namespace
}  // namespace VT::GP
