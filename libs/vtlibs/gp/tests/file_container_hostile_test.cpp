// Hostile container files: counts, sizes and offsets that do not fit the file. Each gives a failed
// open or lookup with its reason, quickly, and nothing is allocated on the word of the file alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "support/ContainerFiles.h"
#include "vt/gp/FileContainerItemStorage.h"
#include "vt/gp/FileContainerStorage.h"
#include "vt/gp/FileType.h"

namespace {
// The largest single heap request seen while armed.
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
}  // namespace

void* operator new(std::size_t bytes)
{
    if (gWatching.load() && bytes > gLargest.load())
        gLargest = bytes;
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}
namespace {
// Out of line, so the compiler does not take the pairing of new-expressions with free for a mismatch.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace VT::GP {
namespace {

using testing::headerBlock;
using testing::itemRecord;
using testing::Region;
using testing::ScratchFolder;
using testing::tocRecord;
namespace cf = containerFormat;

constexpr std::uint64_t max64 = std::numeric_limits<std::uint64_t>::max();
// Far below any size a trusted count would have asked for, far above what these files need.
constexpr std::size_t allocationBound = 64 * 1024;

std::string partInformation(std::uint32_t parts)
{
    return headerBlock(cf::blockTypePartInformation, 0, {}, parts);
}

class HostileContainer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FileTypeRegistry::registerBuiltins(); }
    static void TearDownTestSuite() { FileTypeRegistry::clear(); }

    // Opens the bytes as a container for reading, watching the heap; the description of a failure.
    std::string open(const std::string& name, const std::string& bytes, FileContainerStorage& c)
    {
        testing::keepAsFuzzSeed("hostile_" + name, bytes);
        folder.put(name, bytes);
        gLargest = 0;
        gWatching = true;
        const bool opened =
            c.open(Path(folder.file(name)), IStorage::modeRead, false, FileContainerStorage::noLimit);
        gWatching = false;
        EXPECT_LE(gLargest.load(), allocationBound) << name;
        return opened ? std::string() : c.getLastError();
    }

    ScratchFolder folder;
};

TEST_F(HostileContainer, CountsAndSizesBeyondTheFileFailTheOpen)
{
    const std::string item = itemRecord(0, 1, 1, "a") + itemRecord(4, 0, 0, "") + "data";
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // what the description holds
    };
    const Case cases[] = {
        {"parts", partInformation(0xFFFFFFFF) + tocRecord(1, 0, 4) + item,
         "open failed - missing part (existing file: {}/parts, parts: 4294967295)"},
        // 2^29 mapping entries take 2^32 bytes: 0 in 32 bits.
        {"mapping", tocRecord(0x20000000, cf::tocHasMappingTable, 4) + item, "stream seek data error"},
        {"items", tocRecord(0xFFFFFFFF, 0, 4) + item, "stream seek data error"},
        {"data", tocRecord(1, 0, max64) + item, "stream seek data error"},
        // A data area that takes the next region back onto this one (or an earlier one) in 64 bits.
        {"loop", tocRecord(0, 0, max64 - 319), "stream seek data error"},
        {"loop_back", tocRecord(1, 0, 4) + item + tocRecord(0, 0, max64 - 803), "stream seek data error"},
        {"past_end", tocRecord(1, 0, 5) + item, "stream seek data error"},
        {"payload", headerBlock(cf::blockTypeContent, 0x7FFFFFFF) + tocRecord(1, 0, 4) + item,
         "stream seek error"},
        {"marker", tocRecord(1, 0, 4) + item + tocRecord(0, 0, 0).replace(40, 3, "TOX"),
         "stream read marker error"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FileContainerStorage c;
        std::string reason = k.reason;
        if (const std::size_t at = reason.find("{}"); at != std::string::npos)
            reason.replace(at, 2, folder.path());
        const std::string failure = open(k.name, k.bytes, c);
        EXPECT_NE(failure.find(reason), std::string::npos) << failure;
        EXPECT_FALSE(c.isOpen());
    }
}

TEST_F(HostileContainer, TheEntriesBeforeABrokenRecordStay)
{
    // Inside an item, a chain whose second record is broken: the walk fails and keeps the first.
    const std::string good = testing::region(Region{{{"a", 1, 1, "first", {}}}});
    const std::string broken = good + tocRecord(0, 0, 0).replace(40, 3, "TOX");
    FileContainerStorage c;
    ASSERT_EQ(open("broken", testing::region(Region{{{"inner", 1, 1, broken, {}}}}), c), "");
    ASSERT_TRUE(c.openContentFromSubpath("<inner"));
    FileContainerParser* level = c.getChild();
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->getAvailableTocsFromRange());
    EXPECT_NE(c.getLastError().find("stream read marker error"), std::string::npos) << c.getLastError();
    EXPECT_EQ(c.getState(), IStorage::stateError);
    ASSERT_EQ(level->getTocs().size(), 1u);
    EXPECT_EQ(level->getTocs()[0].itemCount, 1u);

    // A record cut short by the end of the file ends the chain instead.
    FileContainerStorage cut;
    EXPECT_EQ(open("cut", good + tocRecord(0, 0, 0).substr(0, 100), cut), "");
    EXPECT_EQ(cut.getTocs().size(), 1u);
}

TEST_F(HostileContainer, ItemRecordsThatPointOutsideTheirRegionAreNotRead)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* subpath;
    };
    const Case cases[] = {
        // The mapping table sends id 1 to record 5 of a region of one.
        {"index",
         tocRecord(1, cf::tocHasMappingTable, 4) + std::string("\x05\0\0\0\x01\0\0\0", 8) +
             itemRecord(0, 1, 1, "a") + itemRecord(4, 0, 0, "") + "data",
         "<<1>"},
        // The item begins beyond the end of the data area, or ends before it begins.
        {"offset", tocRecord(1, 0, 4) + itemRecord(9, 1, 1, "a") + itemRecord(0, 0, 0, "") + "data", "<a"},
        {"order",
         tocRecord(2, 0, 8) + itemRecord(6, 1, 1, "a") + itemRecord(2, 2, 1, "b") + itemRecord(8, 0, 0, "") +
             "eightbyt",
         "<a"},
        {"end", tocRecord(1, 0, 4) + itemRecord(0, 1, 1, "a") + itemRecord(400, 0, 0, "") + "data", "<a"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FileContainerStorage c;
        ASSERT_EQ(open(k.name, k.bytes, c), "");
        EXPECT_FALSE(c.openContentFromSubpath(k.subpath));
        EXPECT_NE(c.getLastError().find("an item record lies outside its table of contents"),
                  std::string::npos)
            << c.getLastError();
        FileContainerItemStorage item;
        EXPECT_FALSE(
            item.open(Path(folder.file(k.name) + k.subpath), IStorage::modeRead, FileStorage::lockNone));
    }
}

TEST_F(HostileContainer, ANestedContainerStaysWithinItsItem)
{
    // The inner region claims eight more bytes than its item holds; the outer file has them.
    const std::string inner =
        tocRecord(1, 0, 12) + itemRecord(0, 1, 1, "x") + itemRecord(4, 0, 0, "") + "abcd";
    const std::string outer =
        testing::region(Region{{{"inner", 1, 1, inner, {}}, {"after", 2, 1, "12345678", {}}}});
    FileContainerStorage c;
    ASSERT_EQ(open("nested", outer, c), "");
    EXPECT_TRUE(c.openContentFromSubpath("<inner"));
    EXPECT_FALSE(c.openContentFromSubpath("<inner<x"));
    EXPECT_NE(c.getLastError().find("stream read outside range error"), std::string::npos)
        << c.getLastError();
}

TEST_F(HostileContainer, ACommitNameMustFitItsField)
{
    FileContainerStorage c;
    const std::string file = folder.file("named.pack");
    ASSERT_TRUE(c.open(Path(file), IStorage::modeWrite, false, 4096));
    const std::string head = headerBlock(cf::blockTypeContent, 0, u"old") + partInformation(1);
    ASSERT_EQ(c.write(head.data(), static_cast<std::uint32_t>(head.size())), head.size());

    const std::string fits(33, 'n');
    ASSERT_TRUE(c.commit(-1, fits)) << c.getLastError();
    EXPECT_FALSE(c.commit(-1, fits + "n"));
    EXPECT_NE(c.getLastError().find("name longer than 33 units"), std::string::npos) << c.getLastError();
    c.closeAll();

    const std::string bytes = folder.contentOf("named.pack");
    std::string units;
    for (char ch : fits)
        units += std::string{ch, '\0'};
    EXPECT_EQ(bytes.substr(cf::blockNameOffset, cf::blockNameBytes), units);
    // The field ends where the block type begins, and that is untouched.
    EXPECT_EQ(testing::u32At(bytes, cf::blockTypeOffset), cf::blockTypeContent);
    EXPECT_EQ(bytes.size(), 512u);
}

}  // namespace
}  // namespace VT::GP
