#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/Stream.h"
#include "vt/uia/PictureProperties.h"

namespace {

using VT::GP::MemoryStorage;
using VT::GP::Stream;
using VT::UIA::PictureProperties;

std::vector<std::uint8_t> written(const PictureProperties& properties, std::int32_t byteOrder)
{
    MemoryStorage storage;
    EXPECT_TRUE(storage.create(0, 0, 2.0f));
    Stream stream(&storage, byteOrder);
    EXPECT_TRUE(properties.write(stream));
    const auto size = static_cast<std::size_t>(storage.getPosition());
    return std::vector<std::uint8_t>(storage.getData(), storage.getData() + size);
}

TEST(PictureProperties, DefaultRecordIsThirtyThreeBytes)
{
    std::vector<std::uint8_t> expected = {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    expected.resize(PictureProperties::recordSize, 0);
    EXPECT_EQ(written(PictureProperties{}, Stream::littleEndian), expected);
}

TEST(PictureProperties, RecordRoundTripsInEitherByteOrder)
{
    PictureProperties original;
    original.setHasTransparency(true);
    original.setHorizontalFrames(true);
    original.setAnimations(12);
    original.setFixedTopBottom(true);
    original.setFixedLeftRight(true);
    original.setFixedTop(-3);
    original.setFixedBottom(0x01020304);
    original.setFixedLeft(7);
    original.setFixedRight(9);
    for (std::int32_t order : {Stream::littleEndian, Stream::bigEndian}) {
        SCOPED_TRACE(order);
        const std::vector<std::uint8_t> bytes = written(original, order);
        ASSERT_EQ(bytes.size(), PictureProperties::recordSize);
        // The bottom margin shows where each byte order puts the multi-byte values.
        const std::vector<std::uint8_t> bottom(bytes.begin() + 21, bytes.begin() + 25);
        const std::vector<std::uint8_t> little = {4, 3, 2, 1};
        const std::vector<std::uint8_t> big = {1, 2, 3, 4};
        EXPECT_EQ(bottom, order == Stream::littleEndian ? little : big);
        MemoryStorage storage;
        storage.openOnMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        Stream stream(&storage, order);
        PictureProperties copy;
        EXPECT_TRUE(copy.read(stream));
        EXPECT_TRUE(copy.hasTransparency());
        EXPECT_EQ(copy.getFrameOrientation(), 2);
        EXPECT_EQ(copy.getAnimations(), 12u);
        EXPECT_EQ(copy.getMarginFlags(), 3u);
        EXPECT_EQ(copy.getFixedTop(), -3);
        EXPECT_EQ(copy.getFixedBottom(), 0x01020304);
        EXPECT_EQ(copy.getFixedLeft(), 7);
        EXPECT_EQ(copy.getFixedRight(), 9);
    }
}

TEST(PictureProperties, ShortRecordReadsMissingValuesAsZero)
{
    // Version word, transparency, orientation 2, then the stream ends inside the animations.
    const std::uint8_t bytes[] = {1, 0, 0, 0, 1, 2, 0, 0, 0, 5, 0};
    MemoryStorage storage;
    storage.openOnMemory(bytes, sizeof bytes);
    Stream stream(&storage, Stream::littleEndian);
    PictureProperties properties;
    properties.setFixedTopBottom(true);
    properties.setFixedLeft(4);
    EXPECT_TRUE(properties.read(stream));
    EXPECT_TRUE(properties.hasTransparency());
    EXPECT_EQ(properties.getFrameOrientation(), 2);
    EXPECT_EQ(properties.getAnimations(), 5u);  // the bytes that came, the missing ones as 0
    EXPECT_EQ(properties.getMarginFlags(), 0u);
    EXPECT_EQ(properties.getFixedLeft(), 0);
}

TEST(PictureProperties, MarginFlagSettersKeepTheOtherPair)
{
    struct Case {
        std::uint32_t before;
        bool topBottom;  // which setter
        bool value;
        std::uint32_t after;
    } cases[] = {
        {3, true, false, 2}, {3, false, false, 1}, {0, true, true, 1},   {0, false, true, 2},
        {1, false, true, 3}, {2, true, false, 2},  {1, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.before << (c.topBottom ? " top/bottom " : " left/right ") << c.value);
        PictureProperties p;
        p.setFixedTopBottom((c.before & 1) != 0);
        p.setFixedLeftRight((c.before & 2) != 0);
        ASSERT_EQ(p.getMarginFlags(), c.before);
        if (c.topBottom)
            p.setFixedTopBottom(c.value);
        else
            p.setFixedLeftRight(c.value);
        EXPECT_EQ(p.getMarginFlags(), c.after);
    }
}

TEST(PictureProperties, FrameLayout)
{
    PictureProperties p;
    EXPECT_EQ(p.getFrameOrientation(), 1);
    EXPECT_EQ(p.getFrameCount(), 1u);
    p.setHorizontalFrames(true);
    EXPECT_EQ(p.getFrameOrientation(), 2);
    EXPECT_FALSE(p.hasVerticalFrames());
    p.setHorizontalFrames(false);
    EXPECT_TRUE(p.hasVerticalFrames());
    p.setFrameOrientation(0);  // any value but 1 lays frames side by side
    EXPECT_FALSE(p.hasVerticalFrames());
    for (std::uint32_t animations : {0u, 1u}) {
        p.setAnimations(animations);
        EXPECT_EQ(p.getFrameCount(), 1u);
    }
    p.setAnimations(3);
    EXPECT_EQ(p.getFrameCount(), 3u);
}

class CountingProperties : public PictureProperties {
public:
    void onChanged() override { ++changes; }
    int changes = 0;
};

TEST(PictureProperties, EverySetterAndReadReportTheChange)
{
    const std::function<void(PictureProperties&)> changes[] = {
        [](PictureProperties& p) { p.setHasTransparency(true); },
        [](PictureProperties& p) { p.setHorizontalFrames(true); },
        [](PictureProperties& p) { p.setFrameOrientation(2); },
        [](PictureProperties& p) { p.setAnimations(2); },
        [](PictureProperties& p) { p.setFixedTopBottom(true); },
        [](PictureProperties& p) { p.setFixedLeftRight(false); },
        [](PictureProperties& p) { p.setFixedTop(1); },
        [](PictureProperties& p) { p.setFixedBottom(1); },
        [](PictureProperties& p) { p.setFixedLeft(1); },
        [](PictureProperties& p) { p.setFixedRight(1); },
        [](PictureProperties& p) {
            MemoryStorage storage;
            Stream stream(&storage);
            p.read(stream);
        },
    };
    int i = 0;
    for (const auto& change : changes) {
        CountingProperties p;
        change(p);
        EXPECT_EQ(p.changes, 1) << "change " << i++;
    }
}

}  // namespace
