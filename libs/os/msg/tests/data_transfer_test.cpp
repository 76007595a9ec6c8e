#include "os/msg/Clipboard.h"
#include "os/msg/DataObject.h"
#include "os/msg/DropFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace os::msg;

TEST(ClipboardFormats, OneNumberPerNameWhateverItsCase)
{
    const ClipFormat a = registerClipboardFormat("test.formats.first");
    const ClipFormat b = registerClipboardFormat("test.formats.second");
    EXPECT_GE(a, cf::firstRegistered);
    EXPECT_NE(a, b);
    EXPECT_EQ(registerClipboardFormat("TEST.Formats.First"), a);
    EXPECT_EQ(clipboardFormatName(a), "test.formats.first");
    EXPECT_EQ(registerClipboardFormat(""), 0);
    EXPECT_EQ(clipboardFormatName(cf::unicodeText), "");
    EXPECT_EQ(clipboardFormatName(0xFFFF), "");
}

TEST(GlobalBlocks, SizeZeroingAndWhatTheyKeepAlive)
{
    GlobalBlock zeroed = GlobalBlock::allocate(64, true);
    ASSERT_TRUE(zeroed);
    EXPECT_EQ(zeroed.size(), 64u);
    for (std::byte b : zeroed.bytes())
        EXPECT_EQ(b, std::byte{0});
    EXPECT_FALSE(GlobalBlock{});
    EXPECT_TRUE(GlobalBlock::allocate(0, false));

    auto resource = std::make_shared<int>(7);
    std::weak_ptr<int> watch = resource;
    {
        GlobalBlock block = GlobalBlock::copyOf(zeroed.bytes());
        block.attach(std::move(resource));
        GlobalBlock moved = std::move(block);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

std::vector<std::byte> bytesOf(std::initializer_list<unsigned> values)
{
    std::vector<std::byte> out;
    for (unsigned v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(DropFiles, WritesTheLayoutAndReadsItBack)
{
    const GlobalBlock block = makeDropFiles({"/a", "/b\xC3\xA9"});
    // 20 header bytes, "/a" and "/bé" with their 0 units, one more 0 unit.
    ASSERT_EQ(block.size(), 20u + 2 * 3 + 2 * 4 + 2);
    std::uint32_t header[5];
    std::memcpy(header, block.data(), sizeof header);
    EXPECT_EQ(header[0], 20u);
    EXPECT_EQ(header[1], 0u);
    EXPECT_EQ(header[2], 0u);
    EXPECT_EQ(header[3], 0u);
    EXPECT_EQ(header[4], 1u);
    EXPECT_EQ(dropFileNames(block), (std::vector<std::string>{"/a", "/b\xC3\xA9"}));
    EXPECT_EQ(dragQueryFileCount(block), 2u);
    EXPECT_TRUE(dropFileNames(makeDropFiles({})).empty());
}

TEST(DropFiles, HostileBlocksNeverReadBeyondTheirEnd)
{
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"shorter than the header", bytesOf({20, 0, 0, 0, 0, 0}), {}},
        {"names beyond the end",
         bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}),
         {}},
        {"unterminated wide name",
         bytesOf({20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, '/', 0, 'a', 0}),
         {}},
        {"odd byte at the end",
         bytesOf({20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, '/', 0, 0, 0, '/'}),
         {"/"}},
        {"8-bit names",
         bytesOf({20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '/', 'x', 0, '/', 'y', 0, 0}),
         {"/x", "/y"}},
        {"8-bit name without its end",
         bytesOf({20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '/', 'x'}),
         {}},
    };
    for (const Case& c : cases) {
        const GlobalBlock block = GlobalBlock::copyOf(c.bytes);
        EXPECT_EQ(dropFileNames(block), c.names) << c.what;
    }
}

TEST(HeadlessClipboard, HoldsWhatWasSetUntilReplaced)
{
    Clipboard& board = clipboard();
    EXPECT_FALSE(board.isReal());
    std::shared_ptr<DataObject> content = emptyDataObject();
    std::weak_ptr<DataObject> watch = content;
    ASSERT_EQ(board.set(content), hr::ok);
    content.reset();
    std::shared_ptr<DataObject> read;
    ASSERT_EQ(board.get(read), hr::ok);
    EXPECT_EQ(read, watch.lock());
    read.reset();

    ASSERT_EQ(board.set(nullptr), hr::ok);
    EXPECT_TRUE(watch.expired());
    ASSERT_EQ(board.get(read), hr::ok);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->queryGetData(FormatEtc{cf::unicodeText}), hr::dvFormatEtc);
    std::vector<FormatEtc> formats{FormatEtc{}};
    EXPECT_EQ(read->enumFormatEtc(dataDir::get, formats), hr::ok);
    EXPECT_TRUE(formats.empty());
}

}  // namespace
