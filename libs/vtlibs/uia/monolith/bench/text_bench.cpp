// Picture decoding and text drawing at the sizes the wizard uses: the PNG loader against libpng's
// own simplified reader on the same files, and drawing the wizard's longest line with a warm glyph
// cache against rendering its glyphs with FreeType each time.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/ResourceStream.h"
#include "vt/gp/Stream.h"
#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace {

// A picture-like RGBA image: soft gradients, a little noise, a transparent border as skins have.
std::vector<std::uint8_t> makePng(int width, int height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const int grain = (noise >> 28) & 7;
            p[0] = static_cast<std::uint8_t>(40 + (x * 150) / width + grain);
            p[1] = static_cast<std::uint8_t>(60 + (y * 120) / height + grain);
            p[2] = static_cast<std::uint8_t>(200 - (x + y) % 64);
            p[3] = (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) ? 0 : 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<std::uint8_t> file(size);
    png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr);
    file.resize(size);
    return file;
}

struct Size {
    int width, height;
};
// The title bar, an action button's frames, the About panel, the body panel, the busy wheel, and a
// full-HD picture.
constexpr Size sizes[] = {{609, 38}, {105, 231}, {450, 274}, {100, 100}, {22, 264}, {1920, 1080}};

const std::vector<std::uint8_t>& pngOf(int index)
{
    static std::vector<std::vector<std::uint8_t>> files;
    if (files.empty()) {
        for (const Size& s : sizes)
            files.push_back(makePng(s.width, s.height));
    }
    return files[static_cast<std::size_t>(index)];
}

void loader(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = pngOf(static_cast<int>(state.range(0)));
    VT::UIA::Picture picture;
    for (auto _ : state) {
        VT::GP::MemoryStorage storage;
        storage.openOnMemory(static_cast<const void*>(file.data()), static_cast<std::uint32_t>(file.size()));
        VT::GP::Stream stream(&storage);
        if (!VT::UIA::loadPng(picture, stream, true))
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(picture.getPixels());
    }
    const Size s = sizes[state.range(0)];
    state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
    state.SetItemsProcessed(state.iterations() * s.width * s.height);
}

void simplifiedApi(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = pngOf(static_cast<int>(state.range(0)));
    const Size s = sizes[state.range(0)];
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(s.width) * s.height * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
            state.SkipWithError("not read");
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
    state.SetItemsProcessed(state.iterations() * s.width * s.height);
}

BENCHMARK(loader)->Name("png/loadPng")->DenseRange(0, 5);
BENCHMARK(simplifiedApi)->Name("png/png_image")->DenseRange(0, 5);

// The longest text of the wizard, as one line, in its 12-pixel font (DejaVu Sans stands in).
const char* const longestLine =
    "An error occurred while updating your device (error -2). Please disconnect the device, unpower it and "
    "quit the updater. Then reconnect the device, restart updater and try performing the update again. "
    "Alternatively contact the VT Technical Support.";
constexpr std::uint32_t textColour = 0xE6102331u;

std::unique_ptr<VT::UIA::Picture> canvas()
{
    auto picture = std::make_unique<VT::UIA::Picture>();
    picture->resize(1400, 24, true);
    picture->fill(0xFFF2F2F2u);
    return picture;
}

void cachedText(benchmark::State& state)
{
    VT::UIA::FontDescription d;
    d.resourceId = 1;
    d.size = 12;
    VT::UIA::Font font(d);
    auto picture = canvas();
    const VT::GP::Rect rect{0, 0, 1400, 24};
    font.drawText(*picture, rect, longestLine, -1, textColour, VT::UIA::Font::alignLeft,
                  0);  // warms the cache
    for (auto _ : state) {
        font.drawText(*picture, rect, longestLine, -1, textColour, VT::UIA::Font::alignLeft, 0);
        benchmark::DoNotOptimize(picture->getPixels());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::strlen(longestLine)));
}

// The same glyphs loaded and rendered by FreeType for every draw, blended by the same rule.
void freetypeText(benchmark::State& state)
{
    auto stream = VT::GP::openResourceStream(1, "TTFd", 1);
    std::vector<std::uint8_t> bytes(stream->getResourceStorage().getSize());
    stream->readBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    FT_Set_Pixel_Sizes(face, 0, 12);
    auto picture = canvas();
    const std::uint32_t alpha = textColour >> 24;
    for (auto _ : state) {
        std::int32_t pen = 0;
        const std::int32_t baseline = 15;
        for (const char* c = longestLine; *c != 0; ++c) {
            if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& b = slot->bitmap;
            for (unsigned row = 0; row < b.rows; ++row) {
                const int y = baseline - slot->bitmap_top + static_cast<int>(row);
                if (y < 0 || y >= picture->getHeight())
                    continue;
                for (unsigned col = 0; col < b.width; ++col) {
                    const int x = pen + slot->bitmap_left + static_cast<int>(col);
                    const std::uint32_t u = b.buffer[row * b.pitch + col] * alpha / 255;
                    if (u == 0 || x < 0 || x >= picture->getWidth())
                        continue;
                    std::uint32_t* p = picture->getPixels() + y * picture->getWidth() + x;
                    const std::uint32_t keep = 256 - u;
                    const std::uint32_t v = *p;
                    *p = (std::min<std::uint32_t>((v >> 24) + u, 255) << 24) |
                         ((((textColour >> 16) & 0xFF) * u + ((v >> 16) & 0xFF) * keep) >> 8 << 16) |
                         ((((textColour >> 8) & 0xFF) * u + ((v >> 8) & 0xFF) * keep) >> 8 << 8) |
                         (((textColour & 0xFF) * u + (v & 0xFF) * keep) >> 8);
                }
            }
            pen += static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
        }
        benchmark::DoNotOptimize(picture->getPixels());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::strlen(longestLine)));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(cachedText)->Name("text/cached");
BENCHMARK(freetypeText)->Name("text/freetype");

}  // namespace

BENCHMARK_MAIN();
