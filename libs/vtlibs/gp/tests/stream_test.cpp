#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vt/gp/FileStream.h"
#include "vt/gp/MemoryStorage.h"
#include "vt/gp/Stream.h"

namespace {

using VT::GP::IStorage;
using VT::GP::MemoryStorage;
using VT::GP::Stream;

TEST(Stream, ByteOrderDecidesHowIntegersAreRead)
{
    const std::uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    struct Case {
        std::int32_t order;
        std::uint32_t u32;
        std::uint16_t u16;
    } cases[] = {{1, 0x44332211u, 0x6655},
                 {0, 0x11223344u, 0x5566},
                 {2, 0x11223344u, 0x5566},
                 {-1, 0x11223344u, 0x5566}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        MemoryStorage storage;
        storage.openOnMemory(bytes, sizeof bytes);
        Stream stream(&storage, c.order);
        EXPECT_EQ(stream.readU32(), c.u32);
        EXPECT_EQ(stream.readU16(), c.u16);
        EXPECT_EQ(stream.readU8(), 0x77);  // single bytes are never reordered
        EXPECT_EQ(storage.getState(), IStorage::stateEndReached);
    }
}

TEST(Stream, ByteOrderDecidesHowIntegersAreWritten)
{
    for (std::int32_t order : {1, 2}) {
        MemoryStorage storage;
        ASSERT_TRUE(storage.create(0, 0, 2.0f));
        Stream stream(&storage, order);
        EXPECT_EQ(stream.writeU32(0xA1B2C3D4u), 4u);
        EXPECT_EQ(stream.writeU8(0xE5), 1u);
        const std::vector<std::uint8_t> written(storage.getData(), storage.getData() + 5);
        const std::vector<std::uint8_t> expected =
            order == 1 ? std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1, 0xE5}
                       : std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
        EXPECT_EQ(written, expected) << order;

        // What was written reads back as the same value in the same byte order.
        storage.seek(0, IStorage::originBegin);
        EXPECT_EQ(stream.readU32(), 0xA1B2C3D4u);
    }
}

TEST(Stream, ShortReadsShowInTheStorageStateAndMissingBytesAreZero)
{
    const std::uint8_t bytes[] = {0xFF, 0xEE, 0xDD};
    MemoryStorage storage;
    storage.openOnMemory(bytes, sizeof bytes);
    Stream stream(&storage);
    EXPECT_EQ(stream.readU32(), 0x00DDEEFFu);
    EXPECT_EQ(storage.getState(), IStorage::stateError);
    EXPECT_FALSE(stream.isUsable());
    EXPECT_EQ(stream.readU8(), 0);  // refused in error

    Stream none;
    EXPECT_EQ(none.readU16(), 0);
    EXPECT_EQ(none.writeU32(1), 0u);
    EXPECT_FALSE(none.isUsable());
}

TEST(FileStream, ReadsAFileThroughItsOwnStorage)
{
    const auto file =
        std::filesystem::temp_directory_path() / ("vt-file-stream-" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << std::string("\x01\x02\x03\x04", 4);

    VT::GP::FileStream stream;
    EXPECT_EQ(stream.getStorage(), &stream.getFileStorage());
    EXPECT_EQ(stream.getByteOrder(), Stream::littleEndian);
    EXPECT_FALSE(stream.isUsable());
    ASSERT_TRUE(stream.open(VT::GP::Path(file.string())));
    EXPECT_EQ(stream.readU32(), 0x04030201u);
    std::filesystem::remove(file);

    VT::GP::FileStream missing;
    EXPECT_FALSE(missing.open(VT::GP::Path(file.string())));
    EXPECT_FALSE(missing.isUsable());
}

}  // namespace
