// Compositing and filling of whole 1920 x 1080 pictures against pixman, single thread, in megapixels of
// target per second; and the wizard's nine-slice background.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "vt/gp/Rect.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureCombiner.h"

namespace {

using VT::UIA::Picture;

constexpr std::int32_t width = 1920, height = 1080;

// Straight-alpha source pixels with every alpha (no run of one alpha to short-cut), and opaque targets.
std::vector<std::uint32_t> sourcePixels()
{
    std::mt19937 random(7);
    std::vector<std::uint32_t> p(std::size_t(width) * height);
    for (auto& v : p)
        v = random();
    return p;
}

std::vector<std::uint32_t> translucentPixels()
{
    std::mt19937 random(9);
    std::vector<std::uint32_t> p(std::size_t(width) * height);
    for (auto& v : p)
        v = random();
    return p;
}

std::vector<std::uint32_t> targetPixels()
{
    std::mt19937 random(8);
    std::vector<std::uint32_t> p(std::size_t(width) * height);
    for (auto& v : p)
        v = 0xFF000000u | random();
    return p;
}

std::unique_ptr<Picture> pictureOf(const std::vector<std::uint32_t>& pixels, bool transparent)
{
    auto p = std::make_unique<Picture>();
    p->resize(width, height, true);
    std::copy(pixels.begin(), pixels.end(), p->getPixels());
    p->setHasTransparency(transparent);
    return p;
}

void report(benchmark::State& state, std::int64_t pixels)
{
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations() * pixels) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void BM_Blend(benchmark::State& state)
{
    auto source = pictureOf(sourcePixels(), true);
    auto target = pictureOf(targetPixels(), false);
    for (auto _ : state) {
        target->blendPicture(0, 0, *source, 0);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

void BM_Dye(benchmark::State& state)
{
    auto source = pictureOf(sourcePixels(), true);
    auto target = pictureOf(targetPixels(), false);
    const std::uint32_t colour = 0xE0FF8040;
    VT::UIA::PictureCombiner<VT::UIA::PictureCombinerFunctors::DyeUsingAlphaMask> dye(*target, &colour);
    for (auto _ : state) {
        dye.drawAt(0, 0, *source, 0);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

void BM_CopyOver(benchmark::State& state)
{
    auto source = pictureOf(sourcePixels(), true);
    auto target = pictureOf(targetPixels(), false);
    for (auto _ : state) {
        target->copyPicture(0, 0, *source, 0);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

// The same onto a target of every alpha, where each pixel takes the division by the resulting alpha.
void BM_CopyOverTranslucentTarget(benchmark::State& state)
{
    auto source = pictureOf(sourcePixels(), true);
    auto target = pictureOf(translucentPixels(), true);
    for (auto _ : state) {
        target->copyPicture(0, 0, *source, 0);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

void BM_CopyOpaque(benchmark::State& state)
{
    auto source = pictureOf(targetPixels(), false);
    auto target = pictureOf(sourcePixels(), false);
    for (auto _ : state) {
        target->copyPicture(0, 0, *source, 0);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

void BM_FillRect(benchmark::State& state)
{
    auto target = pictureOf(targetPixels(), false);
    std::uint32_t colour = 0xFF204060;
    for (auto _ : state) {
        target->fillRect(0, 0, width, height, colour);
        colour ^= 0x00010101;
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

void BM_FillRectTranslucent(benchmark::State& state)
{
    auto target = pictureOf(targetPixels(), false);
    for (auto _ : state) {
        target->fillRect(0, 0, width, height, 0x80204060);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

// The wizard's body panel: a 100 x 100 picture with borders 5 and rounded, translucent corners, blended
// into the 627 x 335 window picture.
void BM_NineSliceBackground(benchmark::State& state)
{
    Picture source;
    source.resize(100, 100, true);
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 100; ++x) {
            const std::int32_t dx = std::min(x, 99 - x), dy = std::min(y, 99 - y);
            const std::uint32_t a = dx + dy < 4 ? 0u : dx < 5 || dy < 5 ? 0xC0u : 0xF0u;
            source.getPixels()[y * 100 + x] = a << 24 | 0x303840u;
        }
    source.setHasTransparency(true);
    source.setFixedTopBottom(true);
    source.setFixedLeftRight(true);
    source.setFixedTop(5);
    source.setFixedBottom(5);
    source.setFixedLeft(5);
    source.setFixedRight(5);
    source.updateEmptyRegionMasks();
    Picture target;
    target.resize(627, 335, true);
    target.fill(0xFF101418);
    for (auto _ : state) {
        target.blendPictureNineSlice(VT::GP::Rect{0, 0, 627, 335}, source, 0);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{627} * 335);
}

// pixman: premultiplied a8r8g8b8 sources onto x8r8g8b8 targets.
struct PixmanPair {
    std::vector<std::uint32_t> src, dst;
    pixman_image_t* source;
    pixman_image_t* target;
    explicit PixmanPair(bool opaqueSource)
        : src(opaqueSource ? targetPixels() : sourcePixels()),
          dst(targetPixels())
    {
        for (auto& p : src) {
            const std::uint32_t a = p >> 24;
            std::uint32_t out = a << 24;
            for (int shift = 0; shift < 24; shift += 8)
                out |= (((p >> shift) & 0xFF) * a + 127) / 255 << shift;
            p = out;
        }
        source = pixman_image_create_bits(opaqueSource ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, width, height,
                                          src.data(), width * 4);
        target = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, dst.data(), width * 4);
    }
    ~PixmanPair()
    {
        pixman_image_unref(source);
        pixman_image_unref(target);
    }
};

void BM_PixmanOver(benchmark::State& state)
{
    PixmanPair pair(false);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, pair.source, nullptr, pair.target, 0, 0, 0, 0, 0, 0, width,
                                 height);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

void BM_PixmanSrc(benchmark::State& state)
{
    PixmanPair pair(true);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, pair.source, nullptr, pair.target, 0, 0, 0, 0, 0, 0, width,
                                 height);
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

void BM_PixmanFill(benchmark::State& state)
{
    std::vector<std::uint32_t> dst = targetPixels();
    std::uint32_t colour = 0xFF204060;
    for (auto _ : state) {
        pixman_fill(dst.data(), width, 32, 0, 0, width, height, colour);
        colour ^= 0x00010101;
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t{width} * height);
}

}  // namespace

BENCHMARK(BM_Blend)->Name("pictures/1920x1080/BlendUsingAlpha");
BENCHMARK(BM_Dye)->Name("pictures/1920x1080/DyeUsingAlphaMask");
BENCHMARK(BM_PixmanOver)->Name("pictures/1920x1080/pixman_OVER_a8r8g8b8_x8r8g8b8");
BENCHMARK(BM_CopyOver)->Name("pictures/1920x1080/CopySource_straight_alpha");
BENCHMARK(BM_CopyOverTranslucentTarget)
    ->Name("pictures/1920x1080/CopySource_straight_alpha_translucent_target");
BENCHMARK(BM_CopyOpaque)->Name("pictures/1920x1080/CopySource_opaque");
BENCHMARK(BM_PixmanSrc)->Name("pictures/1920x1080/pixman_SRC");
BENCHMARK(BM_FillRect)->Name("pictures/1920x1080/fillRect_opaque");
BENCHMARK(BM_FillRectTranslucent)->Name("pictures/1920x1080/fillRect_translucent");
BENCHMARK(BM_PixmanFill)->Name("pictures/1920x1080/pixman_fill");
BENCHMARK(BM_NineSliceBackground)->Name("pictures/nine_slice_100x100_into_627x335");

BENCHMARK_MAIN();
