#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vt/gp/ModuleResources.h"
#include "vt/gp/ResourceStream.h"

// This program carries, through the build's resource list:
//   STYLESHEET TestStyles.txt, PICTURE wheel.png, PICTURE empty.png, TTFd 300.
namespace {

using VT::GP::IStorage;
using VT::GP::ResourceStream;

std::vector<std::uint8_t> fileBytes(const std::string& name)
{
    std::ifstream in(std::string(VT_GP_TEST_RESOURCES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The whole resource from the stream's position, in runs of an odd length that never ask for more
// than is left.
std::vector<std::uint8_t> drain(ResourceStream& stream)
{
    std::vector<std::uint8_t> all;
    std::uint8_t chunk[997];
    while (stream.isUsable()) {
        const std::int64_t left = stream.getResourceStorage().getSize() - stream.getStorage()->getPosition();
        if (left <= 0)
            break;
        const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(left, sizeof chunk));
        const std::uint32_t got = stream.readBytes(chunk, want);
        all.insert(all.end(), chunk, chunk + got);
        if (got != want)
            break;
    }
    return all;
}

TEST(ResourceStream, ReadsEmbeddedResourcesBackByteForByte)
{
    struct Case {
        const char* name;
        const char* type;
        const char* file;
    } cases[] = {
        {"TestStyles.txt", "STYLESHEET", "styles.txt"},
        {"teststyles.TXT", "StyleSheet", "styles.txt"},
        {"wheel.png", "PICTURE", "wheel.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceStream stream;
        ASSERT_TRUE(stream.open(VT::GP::getModuleHandle(), c.name, c.type));
        const auto expected = fileBytes(c.file);
        EXPECT_EQ(stream.getResourceStorage().getSize(), expected.size());
        EXPECT_EQ(stream.getResourceStorage().getOpenMode(), IStorage::modeRead);
        EXPECT_EQ(drain(stream), expected);
        EXPECT_EQ(stream.getStorage()->getState(), IStorage::stateEndReached);
        EXPECT_EQ(stream.getStorage()->getPosition(), static_cast<std::int64_t>(expected.size()));
    }
}

TEST(ResourceStream, OpenResourceStreamFindsNumberedResourcesInTheirByteOrder)
{
    const auto expected = fileBytes("font.bin");
    auto little = VT::GP::openResourceStream(300, "TTFd", VT::GP::Stream::littleEndian);
    ASSERT_NE(little, nullptr);
    EXPECT_EQ(little->getByteOrder(), VT::GP::Stream::littleEndian);
    EXPECT_EQ(little->readU32(), 0x00000100u);  // the file starts 00 01 00 00
    little->getStorage()->seek(0, IStorage::originBegin);
    EXPECT_EQ(drain(*little), expected);

    auto big = VT::GP::openResourceStream(300, "ttfd", VT::GP::Stream::bigEndian);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->readU32(), 0x00010000u);

    // The module is asked for the low 16 bits of a number above 65535.
    ResourceStream wide;
    EXPECT_TRUE(wide.openById(VT::GP::getModuleHandle(), 65536 + 300, "TTFd"));
    EXPECT_EQ(drain(wide), expected);
}

TEST(ResourceStream, MissingResourcesAreReportedOnTheErrorStream)
{
    struct Case {
        bool byNumber;
        std::uint32_t number;
        const char* name;
        const char* message;
    } cases[] = {
        {false, 0, "nothing.png", "cannot resolve resource: nothing.png\n"},
        {false, 0, "TestStyles.txt ", "cannot resolve resource: TestStyles.txt \n"},
        {true, 301, "TTFd", "cannot resolve resource: TTFd 301\n"},
        {true, 65536 + 301, "TTFd", "cannot resolve resource: TTFd 65837\n"},
        {true, 300, "TTF", "cannot resolve resource: TTF 300\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ResourceStream stream;
        testing::internal::CaptureStderr();
        const bool opened = c.byNumber ? stream.openById(VT::GP::getModuleHandle(), c.number, c.name)
                                       : stream.open(VT::GP::getModuleHandle(), c.name, "STYLESHEET");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_FALSE(opened);
        EXPECT_EQ(stream.getStorage()->getState(), IStorage::stateClosed);
        EXPECT_FALSE(stream.isUsable());
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(VT::GP::openResourceStream(302, "TTFd", 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot resolve resource: TTFd 302\n");

    // A quiet look-up fails the same way, without a word; one that finds its resource opens as usual.
    ResourceStream quiet;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(quiet.open(VT::GP::getModuleHandle(), "nothing@2x.png", "PICTURE", false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(quiet.getStorage()->getState(), IStorage::stateClosed);
    EXPECT_TRUE(quiet.open(VT::GP::getModuleHandle(), "wheel.png", "PICTURE", false));
    EXPECT_EQ(drain(quiet), fileBytes("wheel.bin"));
}

TEST(ResourceStream, EmptyResourceOpensAndAReadOfOneByteSetsError)
{
    ResourceStream stream;
    ASSERT_TRUE(stream.open(nullptr, "empty.png", "PICTURE"));
    EXPECT_EQ(stream.getResourceStorage().getSize(), 0u);
    std::uint8_t b = 0;
    EXPECT_EQ(stream.readBytes(&b, 1), 0u);
    EXPECT_EQ(stream.getStorage()->getState(), IStorage::stateError);
}

TEST(ResourceStream, ResourceBytesCannotBeWritten)
{
    ResourceStream stream;
    ASSERT_TRUE(stream.open(nullptr, "wheel.png", "PICTURE"));
    const auto expected = fileBytes("wheel.bin");
    EXPECT_EQ(stream.writeU32(0xDEADBEEF), 0u);
    EXPECT_EQ(stream.writeU8(0x55), 0u);
    EXPECT_EQ(stream.getStorage()->getPosition(), 0);
    EXPECT_EQ(stream.getStorage()->getState(), IStorage::stateOpen);
    EXPECT_EQ(drain(stream), expected);
}

// A second open lets go of the first view (the leak checker sees a leak otherwise), and a failed
// one leaves nothing open; the stream's end frees the one that is left, once.
TEST(ResourceStream, ReopeningReplacesTheView)
{
    ResourceStream stream;
    ASSERT_TRUE(stream.open(nullptr, "wheel.png", "PICTURE"));
    ASSERT_TRUE(stream.open(nullptr, "TestStyles.txt", "STYLESHEET"));
    EXPECT_EQ(drain(stream), fileBytes("styles.txt"));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(stream.openById(nullptr, 999, "TTFd"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stream.getStorage()->isOpen());
    EXPECT_EQ(stream.getResourceStorage().getSize(), 0u);

    ASSERT_TRUE(stream.openById(nullptr, 300, "TTFd"));
    EXPECT_EQ(stream.readU8(), 0x00);
    EXPECT_EQ(stream.readU8(), 0x01);
}

TEST(ResourceStorage, SeeksFollowTheViewsStates)
{
    VT::GP::ResourceStorage s;
    ASSERT_TRUE(s.openByName(nullptr, "wheel.png", "PICTURE"));
    s.seek(-1, IStorage::originEnd);
    EXPECT_EQ(s.getPosition(), 4098);
    std::uint8_t b[4] = {};
    EXPECT_EQ(s.read(b, 4), 1u);
    EXPECT_EQ(b[0], fileBytes("wheel.bin").back());
    EXPECT_EQ(s.getState(), IStorage::stateError);
    s.seek(-2, IStorage::originCurrent);  // refused in error
    EXPECT_EQ(s.getPosition(), 4099);
    s.seek(10, IStorage::originBegin);
    EXPECT_EQ(s.getState(), IStorage::stateOpen);
    EXPECT_EQ(s.getPosition(), 10);
    s.seek(5000, IStorage::originBegin);
    EXPECT_EQ(s.getState(), IStorage::stateError);

    s.close();
    EXPECT_EQ(s.getPosition(), -1);
    s.seek(0, IStorage::originBegin);
    EXPECT_EQ(s.getState(), IStorage::stateClosed);
    EXPECT_FALSE(s.openOnMemory(nullptr, 4));
}

// The tables are asked when the module lacks a resource: by name alone, or by type and number.
TEST(ModuleResources, TablesStandInForResourcesTheModuleLacks)
{
    static const std::uint8_t named[] = {1, 2, 3};
    static const std::uint8_t numbered[] = {9, 8, 7, 6};
    VT::GP::namedResourceTable()[vt::symbol(std::string("registered.bin"))] = {named, sizeof named};
    VT::GP::numberedResourceTable()[{vt::symbol(std::string("TTFd")), 400}] = {numbered, sizeof numbered};

    ResourceStream byName;
    ASSERT_TRUE(byName.open(nullptr, "registered.bin", "ANY TYPE"));
    EXPECT_EQ(byName.getResourceStorage().getSize(), 3u);
    EXPECT_EQ(byName.readU8(), 1);

    ResourceStream byNumber;
    ASSERT_TRUE(byNumber.openById(nullptr, 65536 + 400, "TTFd"));
    byNumber.setByteOrder(VT::GP::Stream::bigEndian);
    EXPECT_EQ(byNumber.readU32(), 0x09080706u);

    // The tables compare exactly, unlike the module.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(byName.open(nullptr, "Registered.bin", "ANY TYPE"));
    EXPECT_FALSE(byNumber.openById(nullptr, 400, "ttfd"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot resolve resource: Registered.bin\ncannot resolve resource: ttfd 400\n");

    EXPECT_THROW(VT::GP::findNamedResource(vt::symbol(std::string("unknown"))), std::runtime_error);
    EXPECT_THROW(VT::GP::findNumberedResource(vt::symbol(std::string("TTFd")), 401), std::runtime_error);
    VT::GP::namedResourceTable().clear();
    VT::GP::numberedResourceTable().clear();
}

}  // namespace
