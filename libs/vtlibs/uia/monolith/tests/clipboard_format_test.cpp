#include "vt/uia/ClipBoardFormat.h"
#include "vt/uia/Clipboard.h"
#include "vt/uia/InternalClipBoardFormat.h"

#include "common/DirectDataObject.h"
#include "os/msg/Clipboard.h"
#include "os/msg/Ole.h"
#include "vt/gp/FileType.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace VT::UIA {
namespace {

using os::msg::FormatEtc;
using os::msg::GlobalBlock;
using os::msg::Medium;
namespace hr = os::msg::hr;
namespace tymed = os::msg::tymed;

std::vector<std::uint8_t> bytesOf(const GlobalBlock& block)
{
    const auto b = block.bytes();
    return {reinterpret_cast<const std::uint8_t*>(b.data()),
            reinterpret_cast<const std::uint8_t*>(b.data()) + b.size()};
}

GlobalBlock blockOf(std::vector<std::uint8_t> bytes)
{
    return GlobalBlock::copyOf(std::as_bytes(std::span(bytes)));
}

TEST(TextFormat, BlockIsUtf16WithAClosingZeroUnit)
{
    TextClipBoardFormat text("abc");
    EXPECT_EQ(text.getFormatId(), 13);
    EXPECT_EQ(bytesOf(text.write()), (std::vector<std::uint8_t>{0x61, 0, 0x62, 0, 0x63, 0, 0, 0}));

    TextClipBoardFormat empty("");
    EXPECT_EQ(bytesOf(empty.write()), (std::vector<std::uint8_t>{0, 0}));

    TextClipBoardFormat wide("Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");  // Grüß 😀
    TextClipBoardFormat back;
    ASSERT_TRUE(back.read(wide.write()));
    EXPECT_EQ(back.getText(), "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
}

TEST(TextFormat, ReadingStopsAtTheFirstZeroOrTheBlockEnd)
{
    struct Case {
        std::vector<std::uint8_t> block;
        std::u16string text;
    };
    const Case cases[] = {
        {{'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0}, u"ab"},  // 10 bytes holding "ab" and zeros
        {{'a', 0, 'b', 0, 0, 0, 'c', 0}, u"ab"},      // text after the 0 unit is not read
        {{'a', 0, 'b', 0}, u"ab"},                    // no 0 unit: the whole block
        {{'a', 0, 'b'}, u"a"},                        // an odd last byte is no unit
        {{}, u""},
    };
    for (const Case& c : cases) {
        TextClipBoardFormat text("previous");
        EXPECT_TRUE(text.read(blockOf(c.block)));
        EXPECT_EQ(text.getUtf16(), c.text);
    }
    TextClipBoardFormat text("kept");
    EXPECT_FALSE(text.read(GlobalBlock{}));
    EXPECT_EQ(text.getText(), "kept");
}

class FileListFormat : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GP::FileTypeRegistry::registerBuiltins(); }
    static void TearDownTestSuite() { GP::FileTypeRegistry::clear(); }
};

TEST_F(FileListFormat, BlockHasTheSystemLayout)
{
    FileListClipBoardFormat list({GP::Path("X:\\a"), GP::Path("X:\\b")});
    EXPECT_EQ(list.getFormatId(), 15);
    const GlobalBlock block = list.write();
    ASSERT_EQ(block.size(), 42u);
    const std::vector<std::uint8_t> expected = {20, 0, 0,   0, 0,   0, 0,    0, 0,   0, 0,    0, 0,   0,
                                                0,  0, 1,   0, 0,   0, 'X',  0, ':', 0, '\\', 0, 'a', 0,
                                                0,  0, 'X', 0, ':', 0, '\\', 0, 'b', 0, 0,    0, 0,   0};
    EXPECT_EQ(bytesOf(block), expected);
}

TEST_F(FileListFormat, ReadingMarksFoldersAndResolvesTypes)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vt_uia_filelist_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub folder");
    const std::string base = dir.string();

    FileListClipBoardFormat written({GP::Path(base + "/take 1.wav"), GP::Path(base + "/sub folder"),
                                     GP::Path(base + "/missing"), GP::Path(base + "/\xC3\xA9t\xC3\xA9.png")});
    FileListClipBoardFormat read;
    read.files.emplace_back("/stale");
    ASSERT_TRUE(read.read(written.write()));
    ASSERT_EQ(read.files.size(), 4u);
    EXPECT_EQ(read.files[0].getFullPath(), base + "/take 1.wav");
    EXPECT_EQ(read.files[0].getFileType(), GP::getFileType(GP::fileTypeIndex::wav));
    EXPECT_EQ(read.files[1].getFullPath(), base + "/sub folder/");
    EXPECT_EQ(read.files[1].getKind(), GP::Path::kindFolder);
    EXPECT_EQ(read.files[2].getFullPath(), base + "/missing");
    EXPECT_EQ(read.files[3].getFileType(), GP::getFileType(GP::fileTypeIndex::png));
    std::filesystem::remove_all(dir);

    EXPECT_TRUE(read.read(GlobalBlock::allocate(4, true)));
    EXPECT_TRUE(read.files.empty());
}

TEST(InternalFormat, NameIsPrivateToTheModule)
{
    const std::string prefix = "veltrano.application.internalclipboardformat.0x";
    const std::string& name = internalFormatName();
    ASSERT_GT(name.size(), prefix.size());
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos) << name;
    EXPECT_GE(internalFormatId(), os::msg::cf::firstRegistered);
    EXPECT_EQ(os::msg::clipboardFormatName(internalFormatId()), internalFormatName());
    EXPECT_EQ(InternalClipBoardFormat().getFormatId(), internalFormatId());
}

TEST(InternalFormat, CarriesFullWordsThroughAHandle)
{
    const std::uintptr_t first = static_cast<std::uintptr_t>(0xFEDCBA9876543210ull);
    const std::uintptr_t second = static_cast<std::uintptr_t>(0x0123456789ABCDEFull);
    const std::size_t before = InternalClipBoardFormat::liveHandles();
    {
        InternalClipBoardFormat out(first, second);
        const GlobalBlock block = out.write();
        ASSERT_EQ(block.size(), InternalClipBoardFormat::blockSize);
        EXPECT_EQ(InternalClipBoardFormat::liveHandles(), before + 1);
        // The block holds neither value.
        const auto* raw = block.data();
        EXPECT_EQ(std::search(raw, raw + block.size(), reinterpret_cast<const std::byte*>(&first),
                              reinterpret_cast<const std::byte*>(&first) + sizeof first),
                  raw + block.size());

        InternalClipBoardFormat in;
        ASSERT_TRUE(in.read(block));
        EXPECT_EQ(in.getFirst(), first);
        EXPECT_EQ(in.getSecond(), second);
    }
    EXPECT_EQ(InternalClipBoardFormat::liveHandles(), before);
}

TEST(InternalFormat, RefusesBlocksItDidNotWrite)
{
    InternalClipBoardFormat out(11, 22);
    const GlobalBlock good = out.write();
    std::vector<std::uint8_t> bytes = bytesOf(good);

    std::vector<std::uint8_t> otherProcess = bytes;
    otherProcess[3] ^= 0x40;
    std::vector<std::uint8_t> unknownHandle = bytes;
    unknownHandle[15] ^= 0x01;
    std::vector<std::uint8_t> shortBlock(bytes.begin(), bytes.begin() + 15);
    std::vector<std::uint8_t> oldTwoIntegers = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};

    for (const auto& hostile :
         {otherProcess, unknownHandle, shortBlock, oldTwoIntegers, std::vector<std::uint8_t>{}}) {
        InternalClipBoardFormat in(5, 6);
        EXPECT_FALSE(in.read(blockOf(hostile)));
        EXPECT_EQ(in.getFirst(), 5u);
        EXPECT_EQ(in.getSecond(), 6u);
    }

    GlobalBlock stale = blockOf(bytesOf(out.write()));  // a copy outlives the block it was made from
    InternalClipBoardFormat in;
    EXPECT_FALSE(in.read(stale));
    EXPECT_TRUE(in.read(good));
    EXPECT_EQ(in.getSecond(), 22u);
}

// A format whose block cannot be had.
class FailingFormat : public ClipBoardFormat {
public:
    FailingFormat() : ClipBoardFormat(&unicodeTextFormatId()) {}
    bool read(const GlobalBlock&) override { return false; }
    GlobalBlock write() override { return {}; }
};

TEST(DirectDataObjectTest, AnswersRequestsForItsOneEntry)
{
    const int oleBefore = os::msg::oleInitCount();
    TextClipBoardFormat text("hi");
    auto data = std::make_shared<DETAIL::DirectDataObject>(text);
    EXPECT_EQ(os::msg::oleInitCount(), oleBefore + 1);
    ASSERT_EQ(data->entryCount(), 1u);

    FormatEtc textRequest{13};
    EXPECT_EQ(data->queryGetData(textRequest), hr::ok);
    EXPECT_EQ(data->queryGetData(FormatEtc{15}), hr::dvFormatEtc);
    EXPECT_EQ(data->queryGetData(FormatEtc{13, false, os::msg::dvAspect::content, -1, tymed::iStream}),
              hr::dvTymed);
    EXPECT_EQ(data->queryGetData(FormatEtc{13, true}), hr::dvTargetDevice);
    EXPECT_EQ(data->queryGetData(FormatEtc{13, false, os::msg::dvAspect::content, 0}), hr::dvFormatEtc);
    Medium none;
    EXPECT_EQ(data->getData(FormatEtc{15}, none), hr::dvFormatEtc);
    EXPECT_EQ(data->getData(FormatEtc{13, false, os::msg::dvAspect::content, -1, tymed::iStream}, none),
              hr::dvTymed);
    EXPECT_EQ(data->getDataHere(textRequest, none), hr::dvFormatEtc);

    FormatEtc canonical;
    EXPECT_EQ(data->getCanonicalFormatEtc(nullptr, canonical), hr::dvFormatEtc);
    EXPECT_EQ(data->getCanonicalFormatEtc(&textRequest, canonical), hr::dataSameFormatEtc);
    FormatEtc indexed{13, true, os::msg::dvAspect::content, 2};
    EXPECT_EQ(data->getCanonicalFormatEtc(&indexed, canonical), hr::dvLindex);
    EXPECT_FALSE(canonical.targetDevice);

    std::vector<FormatEtc> formats;
    EXPECT_EQ(data->enumFormatEtc(os::msg::dataDir::get, formats), hr::ok);
    EXPECT_EQ(formats, (std::vector<FormatEtc>{textRequest}));
    EXPECT_EQ(data->enumFormatEtc(os::msg::dataDir::set, formats), hr::notImpl);

    // The block stays with the object; the reader's medium keeps the object alive.
    Medium medium;
    ASSERT_EQ(data->getData(textRequest, medium), hr::ok);
    EXPECT_EQ(medium.tymed, tymed::hGlobal);
    EXPECT_EQ(medium.releaseObject.get(), static_cast<const void*>(data.get()));
    std::weak_ptr<DETAIL::DirectDataObject> watch = data;
    data.reset();
    EXPECT_FALSE(watch.expired());
    TextClipBoardFormat back;
    ASSERT_TRUE(back.read(*medium.hGlobal));
    EXPECT_EQ(back.getText(), "hi");
    os::msg::releaseMedium(medium);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(os::msg::oleInitCount(), oleBefore);
}

TEST(DirectDataObjectTest, SetDataTakesMediaAndAddsEntries)
{
    TextClipBoardFormat text("one");
    auto data = std::make_shared<DETAIL::DirectDataObject>(text);
    Medium replacement;
    replacement.tymed = tymed::hGlobal;
    replacement.hGlobal = std::make_shared<const GlobalBlock>(TextClipBoardFormat("two").write());
    EXPECT_EQ(data->setData(FormatEtc{13}, replacement, false), hr::notImpl);
    EXPECT_EQ(data->setData(FormatEtc{13, true}, replacement, true), hr::dvTargetDevice);
    ASSERT_EQ(data->setData(FormatEtc{13}, replacement, true), hr::ok);
    EXPECT_EQ(data->entryCount(), 1u);
    TextClipBoardFormat back;
    ASSERT_TRUE(readDataObjectFormat(*data, back));
    EXPECT_EQ(back.getText(), "two");

    // A medium released by the object itself is taken without a reference to it.
    Medium own;
    own.tymed = tymed::hGlobal;
    own.hGlobal = std::make_shared<const GlobalBlock>(GlobalBlock::allocate(4, true));
    own.releaseObject = data;
    ASSERT_EQ(data->setData(FormatEtc{0xC123}, own, true), hr::ok);
    own = {};
    EXPECT_EQ(data->entryCount(), 2u);
    std::weak_ptr<DETAIL::DirectDataObject> watch = data;
    data.reset();
    EXPECT_TRUE(watch.expired());

    FailingFormat failing;
    DETAIL::DirectDataObject empty(failing);
    EXPECT_EQ(empty.entryCount(), 0u);
    std::vector<FormatEtc> formats;
    EXPECT_EQ(empty.enumFormatEtc(os::msg::dataDir::get, formats), hr::notImpl);
}

TEST(ClipboardRoundTrip, WhatIsWrittenIsReadInEachFormat)
{
    ASSERT_FALSE(os::msg::clipboard().isReal());
    TextClipBoardFormat text("caf\xC3\xA9");
    writeClipboard(text);
    TextClipBoardFormat readText;
    ASSERT_TRUE(readClipboard(readText));
    EXPECT_EQ(readText.getText(), "caf\xC3\xA9");
    FileListClipBoardFormat absent;
    absent.files.emplace_back("/kept");
    EXPECT_FALSE(readClipboard(absent));
    EXPECT_EQ(absent.files.size(), 1u);

    InternalClipBoardFormat internal(1, 2);
    writeClipboard(internal);
    InternalClipBoardFormat readInternal;
    ASSERT_TRUE(readClipboard(readInternal));
    EXPECT_EQ(readInternal.getFirst(), 1u);
    EXPECT_FALSE(readClipboard(readText));

    // Replacing the content lets its handle go.
    const std::size_t live = InternalClipBoardFormat::liveHandles();
    FailingFormat failing;
    writeClipboard(failing);
    EXPECT_EQ(InternalClipBoardFormat::liveHandles(), live - 1);
    EXPECT_FALSE(readClipboard(readInternal));
    os::msg::clipboard().set(nullptr);
}

}  // namespace
}  // namespace VT::UIA
