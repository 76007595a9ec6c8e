// The carried pictures, window icon and version block: drawn by our generator at build time, the same
// bytes on every run, each picture at the size and in the format its stylesheet expects.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os/res/VersionInfo.h"
#include "support/UpdaterRig.h"
#include "vt/gp/ModuleResources.h"
#include "vt/gp/ResourceStream.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace {

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

struct PictureSpec {
    const char* name;
    int width, height;
};
// The pictures the stylesheet names, at their sizes (frames stacked top to bottom).
const PictureSpec pictures[] = {
    {"Bg_Header_FU.png", 609, 38},
    {"Logo_VT.png", 29, 21},
    {"Bg_Inner_FU.png", 100, 100},
    {"Bg_Content.png", 100, 100},
    {"Text_Display.png", 100, 72},
    {"device.png", 92, 72},
    {"Bg_Status.png", 100, 153},
    {"Icon_Big_Status.png", 23, 46},
    {"Busywheel.png", 22, 264},
    {"button_forward_FU.png", 105, 231},
    {"button_forward_focus_FU.png", 105, 231},
    {"Bg_Overlay_FU.png", 450, 274},
};

TEST(Assets, EveryPictureIsAnEightBitRgbaPngOfItsSizeAndLoadsFromTheResources)
{
    apptest::startLibraries();
    for (const PictureSpec& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::vector<std::uint8_t> png = readFile(std::string(VT_UPDATER_ASSETS) + "/" + p.name);
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        EXPECT_EQ(be32(png, 16), static_cast<std::uint32_t>(p.width));
        EXPECT_EQ(be32(png, 20), static_cast<std::uint32_t>(p.height));
        EXPECT_EQ(png[24], 8) << "bits per channel";
        EXPECT_EQ(png[25], 6) << "colour type RGBA";

        VT::GP::ResourceStream stream;
        ASSERT_TRUE(stream.open(VT::GP::getModuleHandle(), p.name, "PICTURE"));
        VT::UIA::Picture picture;
        ASSERT_TRUE(VT::UIA::loadFromStream(picture, stream, true));
        EXPECT_EQ(picture.getWidth(), p.width);
        EXPECT_EQ(picture.getHeight(), p.height);
    }
}

// The frames of a strip differ from one another: each state has its own look.
TEST(Assets, TheFramesOfEachStripAreDistinct)
{
    apptest::startLibraries();
    struct Strip {
        const char* name;
        int frames;
    };
    for (const Strip& s : {Strip{"Text_Display.png", 4}, Strip{"Bg_Status.png", 3},
                           Strip{"Icon_Big_Status.png", 2}, Strip{"Busywheel.png", 12},
                           Strip{"button_forward_FU.png", 7}, Strip{"button_forward_focus_FU.png", 7}}) {
        SCOPED_TRACE(s.name);
        VT::GP::ResourceStream stream;
        ASSERT_TRUE(stream.open(VT::GP::getModuleHandle(), s.name, "PICTURE"));
        VT::UIA::Picture picture;
        ASSERT_TRUE(VT::UIA::loadFromStream(picture, stream, true));
        const int h = picture.getHeight() / s.frames;
        ASSERT_EQ(h * s.frames, picture.getHeight());
        std::vector<std::vector<std::uint32_t>> frames;
        for (int f = 0; f < s.frames; ++f) {
            std::vector<std::uint32_t> px;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < picture.getWidth(); ++x) {
                    px.push_back(*picture.pixelAt(x, f * h + y));
                }
            }
            for (std::size_t other = 0; other < frames.size(); ++other) {
                EXPECT_NE(frames[other], px) << "frames " << other << " and " << f;
            }
            frames.push_back(std::move(px));
        }
    }
}

TEST(Assets, TheGeneratorGivesTheSameBytesOnEveryRun)
{
    char dir[] = "/tmp/vt-assets-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(VT_UPDATER_ASSET_TOOL, VT_UPDATER_ASSET_TOOL, dir, "1.3.1", "203", "HPQ7G3 Updater",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> names{"FirmwareUpdater.ico", "version.bin"};
    for (const PictureSpec& p : pictures) {
        names.push_back(p.name);
    }
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const auto again = readFile(std::string(dir) + "/" + n);
        EXPECT_FALSE(again.empty());
        EXPECT_EQ(again, readFile(std::string(VT_UPDATER_ASSETS) + "/" + n));
        ::unlink((std::string(dir) + "/" + n).c_str());
    }
    ::rmdir(dir);
}

TEST(Assets, TheWindowIconHoldsAPngForEachOfItsSizes)
{
    const std::vector<std::uint8_t> ico = readFile(std::string(VT_UPDATER_ASSETS) + "/FirmwareUpdater.ico");
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(ico[2], 1);  // an icon
    const int count = ico[4] | (ico[5] << 8);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i) {
        const std::size_t e = 6 + 16 * i;
        const int size = ico[e];
        const std::uint32_t offset =
            ico[e + 12] | (ico[e + 13] << 8) | (ico[e + 14] << 16) | (ico[e + 15] << 24);
        ASSERT_LT(offset + 24, ico.size());
        EXPECT_EQ(ico[offset + 1], 'P');
        EXPECT_EQ(be32(ico, offset + 16), static_cast<std::uint32_t>(size));
    }
}

TEST(Assets, TheVersionBlockHoldsTheProgramsFileVersion)
{
    const auto block = os::res::versionBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(os::res::queryVersionText(*block, "\\StringFileInfo\\000004b0\\FileVersion"),
              std::string(VT_UPDATER_FILE_VERSION));
    EXPECT_EQ(os::res::queryVersionText(*block, "\\StringFileInfo\\000004b0\\ProductName"),
              std::string("HPQ7G3 Updater"));
}

}  // namespace
