#include "vt/firmware/Images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string_view>
#include <vector>

namespace {

TEST(FirmwareImages, HaveTheirExactSizesAndStayPut)
{
    EXPECT_EQ(VT::Firmware::mainImage().size(), 172288u);
    EXPECT_EQ(VT::Firmware::secondaryImage().size(), 16384u);
    EXPECT_EQ(VT::Firmware::mainImage().data(), VT::Firmware::mainImage().data());
}

TEST(FirmwareImages, PlaceholdersAreMarkedAndNotTrivial)
{
    if (!VT::Firmware::isPlaceholder()) {
        GTEST_SKIP() << "built with real firmware";
    }
    for (auto image : {std::span<const std::uint8_t>(VT::Firmware::mainImage()),
                       std::span<const std::uint8_t>(VT::Firmware::secondaryImage())}) {
        const std::string_view head(reinterpret_cast<const char*>(image.data()), 14);
        EXPECT_EQ(head, "VT PLACEHOLDER");
        // Not a constant fill: a transfer that drops or repeats a block must show in a comparison.
        std::size_t distinct = 0;
        bool seen[256] = {};
        for (auto b : image) {
            distinct += !seen[b];
            seen[b] = true;
        }
        EXPECT_GT(distinct, 200u);
    }
    EXPECT_NE(
        std::memcmp(VT::Firmware::mainImage().data() + 64, VT::Firmware::secondaryImage().data() + 64, 1024),
        0);
}

TEST(FirmwareImages, RealImagesAreTheGivenFilesByteForByte)
{
    if (VT::Firmware::isPlaceholder()) {
        GTEST_SKIP() << "built with placeholder firmware";
    }
    auto read = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    };
    const auto main = read(VT_FIRMWARE_MAIN_IMAGE_PATH);
    const auto secondary = read(VT_FIRMWARE_SECONDARY_IMAGE_PATH);
    ASSERT_EQ(main.size(), VT::Firmware::mainImageSize);
    ASSERT_EQ(secondary.size(), VT::Firmware::secondaryImageSize);
    EXPECT_TRUE(std::equal(main.begin(), main.end(), VT::Firmware::mainImage().begin()));
    EXPECT_TRUE(std::equal(secondary.begin(), secondary.end(), VT::Firmware::secondaryImage().begin()));
}

}  // namespace
