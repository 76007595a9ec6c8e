#include "vt/uia/Font.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/FontNative.h"
#include FT_MODULE_H
#include "support/FontFiles.h"
#include "support/MemoryStream.h"
#include "support/StrikeFonts.h"
#include "vt/uia/Picture.h"

namespace VT::UIA {
namespace {

// The test program carries DejaVu Sans as TTFd 1 and Liberation Sans as TTFd 2.
FontDescription byId(std::int32_t id, std::int32_t size, std::uint32_t flags = 0)
{
    FontDescription d;
    d.resourceId = id;
    d.size = size;
    d.styleFlags = flags;
    return d;
}

FontDescription byName(const std::string& name, std::int32_t size, FreeTypeLibrary* library = nullptr)
{
    FontDescription d;
    d.name = name;
    d.size = size;
    d.library = library;
    return d;
}

TEST(FontSources, FontsOfOneFileShareItsBytesAndEachPixelSizeHasOneFace)
{
    Font a12(byId(1, 12));
    Font b12(byId(1, 12));
    Font a14(byId(1, 14));
    Font hinted12(byId(1, 12, FontDescription::styleHinting));
    ASSERT_NE(a12.getSizedFace(), nullptr);
    ASSERT_NE(a14.getSizedFace(), nullptr);
    ASSERT_NE(hinted12.getSizedFace(), nullptr);

    EXPECT_EQ(a12.getSizedFace(), b12.getSizedFace());
    EXPECT_NE(a12.getSizedFace(), a14.getSizedFace());
    EXPECT_NE(a12.getSizedFace(), hinted12.getSizedFace());
    EXPECT_EQ(a12.getSizedFace()->getSource(), a14.getSizedFace()->getSource());
    EXPECT_EQ(a14.getSizedFace()->getPixelSize(), 14);
    EXPECT_TRUE(hinted12.getSizedFace()->getHinting());

    Font other(byId(2, 12));
    ASSERT_NE(other.getSizedFace(), nullptr);
    EXPECT_NE(other.getSizedFace()->getSource(), a12.getSizedFace()->getSource());
}

TEST(FontSources, AFaceIsMadeAgainFromTheKeptBytesOnceItsLastFontIsGone)
{
    std::weak_ptr<FontSource> source;
    {
        Font font(byId(1, 31));
        ASSERT_NE(font.getSizedFace(), nullptr);
        source = font.getSizedFace()->getSource();
    }
    // The size-31 face went with its font; the source lives on.
    Font again(byId(1, 31));
    ASSERT_NE(again.getSizedFace(), nullptr);
    EXPECT_EQ(again.getSizedFace()->getSource(), source.lock());
}

TEST(FontSources, ANameKeyNeverMeetsAnIdKeyAndTheFirstBytesOfANameWin)
{
    FreeTypeLibrary library;
    test::MemoryStream liberation(test::readFileBytes(VT_UIA_LIBERATION_SANS));
    test::MemoryStream dejavu(test::readFileBytes(VT_UIA_DEJAVU_SANS));
    Font first(liberation.stream(), byName("face.ttf", 12, &library));
    Font second(dejavu.stream(), byName("face.ttf", 12, &library));
    ASSERT_NE(first.getSizedFace(), nullptr);
    EXPECT_EQ(first.getSizedFace(), second.getSizedFace());
    EXPECT_EQ(std::string(first.getSizedFace()->native().face->family_name), "Liberation Sans");

    FontKey id = FontKey::byId(7);
    FontKey name = FontKey::byName("");
    EXPECT_FALSE(id == name);
    EXPECT_TRUE(FontKey::byName("a") == FontKey::byName("a"));
}

struct MetricsCase {
    std::int32_t resourceId;
    const char* file;
    std::int32_t size;
};

class FontMetrics : public ::testing::TestWithParam<MetricsCase> {};

// The line metrics follow from the head and post tables, read here without FreeType. The underline
// position is the middle of the stroke, as FreeType gives it: the post table's top of the stroke
// less half its thickness.
TEST_P(FontMetrics, FollowFromTheFontTablesAtThePixelSize)
{
    const MetricsCase& c = GetParam();
    const test::FontTableMetrics t = test::readFontTableMetrics(test::readFileBytes(c.file));
    Font font(byId(c.resourceId, c.size));
    ASSERT_NE(font.getSizedFace(), nullptr);
    const DETAIL::FTRenderCache& face = *font.getSizedFace();
    const double k = static_cast<double>(c.size) / t.unitsPerEm;
    const long ascent = std::lround(t.yMax * k);
    const long underline = std::lround((t.underlinePosition - t.underlineThickness / 2) * k);
    long lineHeight = std::lround((t.yMax - t.yMin) * k);
    if (ascent - underline >= lineHeight)
        ++lineHeight;
    EXPECT_EQ(face.getAscent(), ascent);
    EXPECT_EQ(face.getUnderlinePosition(), underline);
    EXPECT_EQ(face.getUnderlineThickness(), static_cast<long>(std::ceil(t.underlineThickness * k)));
    EXPECT_EQ(face.getLineHeight(), lineHeight);
    EXPECT_EQ(font.getLineHeight(), lineHeight);
}

INSTANTIATE_TEST_SUITE_P(KnownFonts, FontMetrics,
                         ::testing::Values(MetricsCase{1, VT_UIA_DEJAVU_SANS, 12},
                                           MetricsCase{1, VT_UIA_DEJAVU_SANS, 17},
                                           MetricsCase{2, VT_UIA_LIBERATION_SANS, 12},
                                           MetricsCase{2, VT_UIA_LIBERATION_SANS, 17}));

TEST(FontMetrics, DejaVuSansAt12PixelsByHand)
{
    // bbox -948..2524, underline middle -40 - 90 / 2, thickness 90, 2048 units: 20.34, 14.79, -0.50
    // and 0.53 pixels.
    Font font(byId(1, 12));
    ASSERT_NE(font.getSizedFace(), nullptr);
    EXPECT_EQ(font.getLineHeight(), 20);
    EXPECT_EQ(font.getSizedFace()->getAscent(), 15);
    EXPECT_EQ(font.getSizedFace()->getUnderlinePosition(), 0);
    EXPECT_EQ(font.getSizedFace()->getUnderlineThickness(), 1);
}

TEST(FontMetrics, AnUnderlineBelowTheLineGrowsTheLineByOne)
{
    // With the box starting at the baseline, the line holds the ascent only, and the underline
    // (below the baseline) would fall outside it.
    std::vector<std::uint8_t> bytes = test::readFileBytes(VT_UIA_DEJAVU_SANS);
    test::writeS16(bytes, test::tableOffset(bytes, "head") + 38, 0);
    FreeTypeLibrary library;
    test::MemoryStream stream(bytes);
    Font font(stream.stream(), byName("flat.ttf", 12, &library));
    ASSERT_NE(font.getSizedFace(), nullptr);
    EXPECT_EQ(font.getSizedFace()->getAscent(), 15);
    EXPECT_EQ(font.getLineHeight(), 16);
}

TEST(FontScale, AScaleMakesItsPixelSizeOnceAndGoingBackReusesTheFace)
{
    Font font(byId(1, 12));
    DETAIL::FTRenderCache* atOne = font.getSizedFace();
    ASSERT_NE(atOne, nullptr);
    font.setScale(2.0f);
    ASSERT_NE(font.getSizedFace(), nullptr);
    EXPECT_EQ(font.getSizedFace()->getPixelSize(), 24);
    DETAIL::FTRenderCache* atTwo = font.getSizedFace();
    font.setScale(1.0f);
    EXPECT_EQ(font.getSizedFace(), atOne);
    font.setScale(2.0f);
    EXPECT_EQ(font.getSizedFace(), atTwo);
    // 12 x 1.25 = 15 pixels: the same face as a font of size 15 at scale 1.
    font.setScale(1.25f);
    Font fifteen(byId(1, 15));
    EXPECT_EQ(font.getSizedFace(), fifteen.getSizedFace());
}

TEST(FontScale, AddSizedFaceKeepsTheFirstFaceOfAScale)
{
    Font font(byId(1, 12));
    Font other(byId(1, 13));
    DETAIL::FTRenderCache* own = font.getSizedFace();
    EXPECT_FALSE(font.addSizedFace(1.0f, nullptr));
    EXPECT_TRUE(
        font.addSizedFace(1.0f, other.getSizedFace()->getSource()->getRenderCache(RenderKey{13, false})));
    EXPECT_EQ(font.getSizedFace(), own);
}

// Fonts that cannot be had are fonts without faces, never errors: line height 10, nothing measured.
TEST(FontFailures, AFontThatCannotBeMadeHasNoFace)
{
    FreeTypeLibrary library;
    FreeTypeLibrary notStarted(nullptr);
    EXPECT_FALSE(notStarted.isReady());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        FreeTypeLibrary* library;
        std::int32_t size;
    };
    const std::vector<std::uint8_t> dejavu = test::readFileBytes(VT_UIA_DEJAVU_SANS);
    // FreeType ignores the outlines of a font with colour bitmap locations, and gives it no units per
    // em: at its strike's own size it would load, but its metrics cannot be scaled.
    test::StrikeFont colourBitmaps;
    colourBitmaps.format = test::StrikeFormat::colourBitmaps;
    colourBitmaps.pixelSize = 12;
    colourBitmaps.glyph = test::StrikeGlyph{2, 1, 0, 1, 3, {0xFF000000u, 0}};
    const Case cases[] = {
        {"empty stream", {}, &library, 12},
        {"not a font", std::vector<std::uint8_t>(4000, 0x5A), &library, 12},
        {"truncated font", std::vector<std::uint8_t>(dejavu.begin(), dejavu.begin() + 600), &library, 12},
        {"bitmap-only font without units per em", test::readFileBytes(VT_UIA_TEST_DATA "/bitmap_only.bdf"),
         &library, 8},
        {"colour bitmaps without units per em", test::makeStrikeFont(colourBitmaps), &library, 12},
        {"FreeType not started", dejavu, &notStarted, 12},
        {"size 0", dejavu, &library, 0},
        {"negative size", dejavu, &library, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryStream stream(c.bytes);
        Font font(stream.stream(), byName(c.what, c.size, c.library));
        EXPECT_EQ(font.getSizedFace(), nullptr);
        EXPECT_EQ(font.getLineHeight(), 10);
        EXPECT_EQ(font.getTextWidth("Hello"), 0);
        font.setScale(2.0f);
        EXPECT_EQ(font.getSizedFace(), nullptr);
    }
}

TEST(FontFailures, ResourceIdZeroOrAMissingResourceGivesNoFace)
{
    Font none(byId(0, 12));
    EXPECT_EQ(none.getSizedFace(), nullptr);
    EXPECT_EQ(none.getLineHeight(), 10);
    Font missing(byId(77, 12));
    EXPECT_EQ(missing.getSizedFace(), nullptr);
}

TEST(Glyphs, AreRenderedOnceAsEightBitCoverage)
{
    Font font(byId(1, 12));
    DETAIL::FTRenderCache& face = *font.getSizedFace();
    const GlyphEntry* a = face.getGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(face.getGlyph('A'), a);
    EXPECT_GT(a->width, 4);
    EXPECT_GT(a->rows, 4);
    EXPECT_EQ(a->coverage.size(), static_cast<std::size_t>(a->pitch) * a->rows);
    EXPECT_EQ(a->bitmapTop, a->rows);  // 'A' sits on the baseline
    // Anti-aliased: more than the two values of a 1-bit bitmap, and full coverage inside the strokes
    // once they are wider than a pixel.
    std::vector<bool> seen(256);
    for (std::uint8_t v : a->coverage)
        seen[v] = true;
    EXPECT_GT(std::count(seen.begin(), seen.end(), true), 2);
    Font large(byId(1, 48));
    const std::vector<std::uint8_t>& big = large.getSizedFace()->getGlyph('A')->coverage;
    EXPECT_NE(std::find(big.begin(), big.end(), 255), big.end());
    // 26.6 advance as FreeType gives it, rounded to whole pixels, halves to even.
    FT_Load_Char(face.native().face, 'A', FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    EXPECT_EQ(a->advance, face.native().face->glyph->advance.x);
    const GlyphEntry* b = face.getGlyph(0x1D538);  // outside the BMP: double-struck capital A
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->width, 0);
}

TEST(Glyphs, ACharacterTheFontLacksIsItsGlyphZero)
{
    Font font(byId(1, 12));
    DETAIL::FTRenderCache& face = *font.getSizedFace();
    const GlyphEntry* cjk = face.getGlyph(0x4E00);
    const GlyphEntry* hangul = face.getGlyph(0xAC00);
    ASSERT_NE(cjk, nullptr);
    ASSERT_NE(hangul, nullptr);
    EXPECT_NE(cjk, hangul);
    EXPECT_EQ(cjk->advance, hangul->advance);
    EXPECT_EQ(cjk->coverage, hangul->coverage);
    EXPECT_EQ(face.getGlyph(0x4E00), cjk);
    EXPECT_NE(cjk->coverage, face.getGlyph('?')->coverage);
}

TEST(Glyphs, AGlyphTooLargeToRenderComesAsTheQuestionMark)
{
    // At 3000 pixels a 'W' would take over 6 million pixels, past the bound; the narrower '?' fits.
    Font font(byId(1, 3000));
    DETAIL::FTRenderCache& face = *font.getSizedFace();
    const GlyphEntry* question = face.getGlyph('?');
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(face.getGlyph('W'), question);
    EXPECT_EQ(face.getGlyph('W'), question);
}

// A font with an embedded bitmap strike draws the strike's own bitmap at its size, hinted or not,
// whatever its depth: 1, 2 or 4 bits a pixel and colour come as 8-bit coverage. Colour is taken by
// FreeType's rule for glyphs asked for without colour: opaque black is full coverage, white and
// clear none, half-transparent black half. A font with outlines renders them at other sizes; one
// whose strikes are colour images has no other size.
TEST(GlyphStrikes, AStrikeOfAnyDepthIsItsSizesGlyphAsEightBitCoverage)
{
    constexpr std::uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu, none = 0x00000000u, half = 0x80000000u;
    struct Case {
        const char* what;
        test::StrikeFormat format;
        int depth;
        std::vector<std::uint32_t> pixels;  // 5 x 3
        std::vector<std::uint8_t> coverage;
        int left, advance;  // colour images: the outline's side bearing is added (100 units, 1 pixel)
                            // and the advance is the outline's (700 units, 8 pixels)
    };
    const Case cases[] = {
        {"1 bit",
         test::StrikeFormat::grey,
         1,
         {1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1},
         {255, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255},
         1,
         7},
        {"2 bits",
         test::StrikeFormat::grey,
         2,
         {0, 1, 2, 3, 0, 3, 2, 1, 0, 3, 1, 1, 2, 2, 3},
         {0, 85, 170, 255, 0, 255, 170, 85, 0, 255, 85, 85, 170, 170, 255},
         1,
         7},
        {"4 bits",
         test::StrikeFormat::grey,
         4,
         {0, 15, 5, 10, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13},
         {0, 255, 85, 170, 17, 34, 51, 68, 102, 119, 136, 153, 187, 204, 221},
         1,
         7},
        {"colour images",
         test::StrikeFormat::colourImages,
         32,
         {black, none, white, half, black, none, black, none, black, none, half, black, black, white, half},
         {255, 0, 0, 128, 255, 0, 255, 0, 255, 0, 128, 255, 255, 0, 128},
         2,
         8},
    };
    for (const Case& c : cases) {
        for (bool hinted : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (hinted ? ", hinted" : ""));
            test::StrikeFont file;
            file.pixelSize = 12;
            file.format = c.format;
            file.depth = c.depth;
            file.glyph.width = 5;
            file.glyph.rows = 3;
            file.glyph.bearingX = 1;
            file.glyph.bearingY = 3;
            file.glyph.advance = 7;
            file.glyph.pixels = c.pixels;
            FreeTypeLibrary library;
            test::MemoryStream stream(test::makeStrikeFont(file));
            FontDescription d = byName(c.what, 12, &library);
            d.styleFlags = hinted ? std::uint32_t{FontDescription::styleHinting} : 0u;
            Font font(stream.stream(), d);
            ASSERT_NE(font.getSizedFace(), nullptr);
            const GlyphEntry* g = font.getSizedFace()->getGlyph('A');
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->width, 5);
            ASSERT_EQ(g->rows, 3);
            EXPECT_EQ(g->bitmapLeft, c.left);
            EXPECT_EQ(g->bitmapTop, 3);
            EXPECT_EQ(g->advance, c.advance * 64);
            ASSERT_GE(g->pitch, 5);
            ASSERT_EQ(g->coverage.size(), static_cast<std::size_t>(g->pitch) * 3);
            // Drawn in opaque white over black, every pixel shows its coverage.
            Picture picture;
            ASSERT_TRUE(picture.resize(8, 4, true));
            picture.fill(black);
            font.drawGlyph(picture, 0, 3, *g, white);
            for (int r = 0; r < 3; ++r) {
                for (int col = 0; col < 5; ++col) {
                    const std::uint32_t v = c.coverage[static_cast<std::size_t>(r * 5 + col)];
                    EXPECT_EQ(g->coverage[static_cast<std::size_t>(r * g->pitch + col)], v)
                        << r << "," << col;
                    const std::uint32_t shown = (255 * v) >> 8;
                    EXPECT_EQ(*picture.pixelAt(c.left + col, r), black | shown << 16 | shown << 8 | shown)
                        << r << "," << col;
                }
            }
            font.setScale(13.0f / 12.0f);
            if (c.format == test::StrikeFormat::colourImages) {
                EXPECT_EQ(font.getSizedFace(), nullptr);
                continue;
            }
            ASSERT_NE(font.getSizedFace(), nullptr);
            const GlyphEntry* outline = font.getSizedFace()->getGlyph('A');
            ASSERT_NE(outline, nullptr);
            EXPECT_GE(outline->rows, 9);  // 700 units of 1000 at 13 pixels
        }
    }
}

// FreeType whose allocator refuses every block above 64 MiB and notes the largest asked for.
long largestAllocation = 0;

void* cappedAlloc(FT_Memory, long size)
{
    largestAllocation = std::max(largestAllocation, size);
    return size > (64l << 20) ? nullptr : std::malloc(static_cast<std::size_t>(size));
}
void cappedFree(FT_Memory, void* block) { std::free(block); }
void* cappedRealloc(FT_Memory, long, long size, void* block)
{
    largestAllocation = std::max(largestAllocation, size);
    return size > (64l << 20) ? nullptr : std::realloc(block, static_cast<std::size_t>(size));
}

std::shared_ptr<DETAIL::FTLibraryHandle> cappedFreeType()
{
    // Released by FT_Done_FreeType, which frees the memory record with free().
    auto* memory = static_cast<FT_Memory>(std::malloc(sizeof(FT_MemoryRec_)));
    *memory = FT_MemoryRec_{nullptr, cappedAlloc, cappedFree, cappedRealloc};
    FT_Library library = nullptr;
    if (FT_New_Library(memory, &library) != 0) {
        std::free(memory);
        return nullptr;
    }
    FT_Add_Default_Modules(library);
    return std::make_shared<DETAIL::FTLibraryHandle>(library);
}

// A strike's image may claim any size, and FreeType allocates the whole bitmap as it loads one: a
// glyph whose image claims 20000 x 20000 pixels (1.6 GB as FreeType holds it) is refused before,
// as a glyph too large to render is.
TEST(GlyphStrikes, AHugeStrikeImageIsRefusedBeforeFreeTypeAllocatesIt)
{
    test::StrikeFont file;
    file.format = test::StrikeFormat::colourImages;
    file.glyph = test::StrikeGlyph{2, 1, 0, 1, 3, {0xFF000000u, 0xFF000000u}};
    std::vector<std::uint8_t> bytes = test::makeStrikeFont(file);
    const char header[] = "IHDR";
    const auto at =
        static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), header, header + 4) - bytes.begin());
    ASSERT_LT(at + 21, bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[at + 4 + i] = bytes[at + 8 + i] = static_cast<std::uint8_t>(20000u >> (24 - 8 * i));
    const uLong crc = crc32(0, bytes.data() + at, 17);
    for (int i = 0; i < 4; ++i)
        bytes[at + 17 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));

    FreeTypeLibrary library(cappedFreeType());
    ASSERT_TRUE(library.isReady());
    test::MemoryStream stream(bytes);
    Font font(stream.stream(), byName("huge.ttf", 12, &library));
    ASSERT_NE(font.getSizedFace(), nullptr);
    largestAllocation = 0;
    const GlyphEntry* glyph = font.getSizedFace()->getGlyph('A');
    EXPECT_LT(largestAllocation, 1l << 20);
    // The font has no '?': its glyph 0, an empty bitmap, stands in.
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph, font.getSizedFace()->getGlyph('?'));
    EXPECT_EQ(glyph->width, 0);
}

TEST(Glyphs, EverySizedFaceHasItsHarfBuzzFontOnItsFace)
{
    Font font(byId(2, 12));
    DETAIL::FTRenderCache::Native& native = font.getSizedFace()->native();
    ASSERT_NE(native.hbFont, nullptr);
    EXPECT_EQ(hb_ft_font_get_face(native.hbFont), native.face);
}

}  // namespace
}  // namespace VT::UIA
