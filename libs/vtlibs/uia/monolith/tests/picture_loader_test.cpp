#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/Encoders.h"
#include "support/MemoryStream.h"
#include "support/PictureFixtures.h"
#include "vt/gp/FileStream.h"
#include "vt/gp/Path.h"
#include "vt/gp/ResourceStream.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace VT::UIA {
namespace {

std::vector<std::uint8_t> png3x2()
{
    test::PngImage image;
    image.width = 3;
    image.height = 2;
    image.colourType = PNG_COLOR_TYPE_RGB;
    image.rows.assign(3 * 2 * 3, 0x80);
    return test::encodePng(image);
}

std::vector<std::uint8_t> jpeg16x8()
{
    test::JpegImage image;
    image.width = 16;
    image.height = 8;
    image.input = JCS_GRAYSCALE;
    image.stored = JCS_GRAYSCALE;
    image.samples.assign(16 * 8, 0x60);
    return test::encodeJpeg(image);
}

std::vector<std::uint8_t> tga2x1()
{
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20, 1, 2, 3, 4, 5, 6};
}

// The format is found by trying each loader from the stream's position at the call, not its start.
TEST(LoadFromStream, FindsEachFormatFromTheCurrentPosition)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int width, height;
    };
    const Case cases[] = {{"PNG", png3x2(), 3, 2}, {"JPEG", jpeg16x8(), 16, 8}, {"TGA", tga2x1(), 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes{'s', 'k', 'i', 'p'};
        bytes.insert(bytes.end(), c.file.begin(), c.file.end());
        test::MemoryStream in(bytes);
        in.storage().seek(std::int64_t{4}, GP::IStorage::originBegin);
        Picture picture;
        ASSERT_TRUE(loadFromStream(picture, in.stream(), true));
        EXPECT_EQ(picture.getWidth(), c.width);
        EXPECT_EQ(picture.getHeight(), c.height);
    }
}

TEST(LoadFromStream, DataOfNoKnownFormatFails)
{
    // A TGA header of an unsupported type (3, grey) after a PNG-like and a JPEG-like start fails all three.
    std::vector<std::uint8_t> bytes{0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 7};
    for (const auto& data : {bytes, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(7, 0xFF)}) {
        test::MemoryStream in(data);
        Picture picture;
        EXPECT_FALSE(loadFromStream(picture, in.stream(), true));
    }
}

TEST(LoadFromStream, ReadsAFile)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vt_uia_loader_" + std::to_string(getpid()) + ".png");
    {
        const std::vector<std::uint8_t> bytes = png3x2();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    GP::FileStream stream;
    const bool opened = stream.open(GP::Path(file.string()));
    Picture picture;
    const bool loaded = opened && loadFromStream(picture, stream, false);
    std::filesystem::remove(file);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(test::bufferPixel(picture, 2, 1), 0xFF808080u);
}

// two_by_two.png, carried by the test program: red, half-transparent green, blue, clear.
TEST(LoadFromStream, ReadsAResource)
{
    GP::ResourceStream stream;
    ASSERT_TRUE(stream.open(GP::getModuleHandle(), "Two_By_Two.PNG", "PICTURE"));
    Picture picture;
    ASSERT_TRUE(loadFromStream(picture, stream, true));
    EXPECT_EQ(test::bufferPixel(picture, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(test::bufferPixel(picture, 1, 0), 0x8000FF00u);
    EXPECT_EQ(test::bufferPixel(picture, 0, 1), 0xFF0000FFu);
    EXPECT_EQ(test::bufferPixel(picture, 1, 1), 0x000A141Eu);
    EXPECT_TRUE(picture.hasTransparency());
}

}  // namespace
}  // namespace VT::UIA
