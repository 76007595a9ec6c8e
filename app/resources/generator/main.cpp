// Makes the updater's pictures, its window icon and its version block into a folder, the same bytes
// on every run.
// Usage: vt_updater_assets <folder> <major.minor.patch> <build> <product name>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Pictures.h"
#include "VersionBlock.h"
#include "vt/assets/Png.h"

namespace {

// An icon file with one PNG image for each size.
std::vector<std::uint8_t> iconFile(const std::vector<int>& sizes)
{
    std::vector<std::vector<std::uint8_t>> images;
    for (int s : sizes) {
        const assets::Raster r = assets::drawIcon(s);
        images.push_back(assets::encodePng(s, s, 4, r.bytes()));
    }
    std::vector<std::uint8_t> out;
    auto put16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(0);
    put16(1);  // an icon
    put16(static_cast<std::uint32_t>(sizes.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(1);   // planes
        put16(32);  // bits per pixel
        put32(static_cast<std::uint32_t>(images[i].size()));
        put32(offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& img : images) {
        out.insert(out.end(), img.begin(), img.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <folder> <major.minor.patch> <build> <product name>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    assets::VersionNumbers numbers;
    unsigned major = 0, minor = 0, patch = 0;
    if (std::sscanf(argv[2], "%u.%u.%u", &major, &minor, &patch) != 3) {
        std::fprintf(stderr, "%s: not a version: %s\n", argv[0], argv[2]);
        return 2;
    }
    numbers.major = static_cast<std::uint16_t>(major);
    numbers.minor = static_cast<std::uint16_t>(minor);
    numbers.patch = static_cast<std::uint16_t>(patch);
    numbers.build = static_cast<std::uint16_t>(std::strtoul(argv[3], nullptr, 10));

    bool ok = true;
    for (const assets::Picture& p : assets::drawPictures()) {
        ok = assets::writeFile(folder + "/" + p.name,
                               assets::encodePng(p.raster.width(), p.raster.height(), 4, p.raster.bytes())) &&
             ok;
    }
    ok = assets::writeFile(folder + "/FirmwareUpdater.ico", iconFile({16, 32, 48, 64})) && ok;

    const std::string version = std::string(argv[2]) + " (R" + argv[3] + ")";
    ok = assets::writeFile(folder + "/version.bin",
                           assets::versionBlock(numbers, {{"FileDescription", argv[4]},
                                                          {"FileVersion", version},
                                                          {"ProductName", argv[4]},
                                                          {"ProductVersion", version}})) &&
         ok;
    return ok ? 0 : 1;
}
