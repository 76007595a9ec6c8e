#include "vt/gp/Region.h"

#include "os/core/Debugger.h"
#include "vt/gp/BlockPools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace VT::GP {
void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
}  // namespace VT::GP

namespace {
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using VT::GP::Rect;
using VT::GP::Region;

// Pixels of the square [-grid, grid) in both axes: the reference every region operation is
// checked against.
constexpr int grid = 48;
using Pixels = std::bitset<4 * grid * grid>;

void paint(Pixels& px, const Rect& r)
{
    for (int y = std::max(r.top, -grid); y < std::min(r.bottom, grid); ++y) {
        for (int x = std::max(r.left, -grid); x < std::min(r.right, grid); ++x) {
            px.set(static_cast<std::size_t>((y + grid) * 2 * grid + (x + grid)));
        }
    }
}

Pixels pixelsOf(const Region& region)
{
    Pixels px;
    for (const Rect& r : region.rectangles()) {
        paint(px, r);
    }
    return px;
}

std::string dump(const Region& region)
{
    std::ostringstream out;
    for (const Rect& r : region.rectangles()) {
        out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
    }
    const Rect& b = region.bounds();
    out << " bounds (" << b.left << "," << b.top << "," << b.right << "," << b.bottom << ") nodes "
        << region.nodeCount();
    return out.str();
}

// The band rules and the bookkeeping every region must keep.
::testing::AssertionResult wellFormed(const Region& region)
{
    std::uint32_t count = 0;
    const Region::Node* prev = nullptr;
    Rect box{};
    for (const Region::Node* n = region.firstNode(); n != nullptr; prev = n, n = n->next) {
        ++count;
        const Rect& r = n->rect;
        if (n->prev != prev) {
            return ::testing::AssertionFailure()
                   << "broken back link at node " << count << ": " << dump(region);
        }
        if (r.isEmpty()) {
            return ::testing::AssertionFailure() << "empty node: " << dump(region);
        }
        if (prev != nullptr) {
            const Rect& p = prev->rect;
            if (p.top == r.top) {
                if (p.bottom != r.bottom || p.right >= r.left) {
                    return ::testing::AssertionFailure()
                           << "band overlaps, touches or is ragged: " << dump(region);
                }
            } else if (r.top < p.bottom) {
                return ::testing::AssertionFailure() << "bands overlap or run upwards: " << dump(region);
            }
        }
        box = count == 1 ? r
                         : Rect{std::min(box.left, r.left), std::min(box.top, r.top),
                                std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    }
    if (region.lastNode() != prev || region.nodeCount() != count) {
        return ::testing::AssertionFailure() << "last node or count is off: " << dump(region);
    }
    if (count > 0 && !(box == region.bounds())) {
        return ::testing::AssertionFailure() << "bounds are not the nodes' box: " << dump(region);
    }
    if (count == 0 && region.bounds().isEmpty() && !(region.bounds() == Rect{})) {
        return ::testing::AssertionFailure() << "empty bounds not zeroed: " << dump(region);
    }
    return ::testing::AssertionSuccess();
}

class RegionTest : public ::testing::Test {
protected:
    void SetUp() override { VT::GP::DA::initNodePool(); }
    void TearDown() override
    {
        // Every region of a test is gone by now: a node still out is a leak in the region code.
        EXPECT_EQ(VT::GP::DA::nodePool().blocksInUse(), 0u);
        if (VT::GP::DA::nodePool().blocksInUse() == 0) {
            VT::GP::DA::shutdownNodePool();
        }
    }

    static Region build(std::initializer_list<Rect> rects)
    {
        Region r;
        for (const Rect& rect : rects) {
            r.addRect(rect);
        }
        return r;
    }
};

TEST_F(RegionTest, AddingRectanglesGivesTheDocumentedBands)
{
    Region r;
    r.addRect({0, 0, 10, 10});
    EXPECT_EQ(r.nodeCount(), 0u);
    EXPECT_TRUE(r.isRectangle());
    EXPECT_EQ(r.bounds(), (Rect{0, 0, 10, 10}));

    r.addRect({10, 0, 20, 10});  // touching rectangles merge
    EXPECT_THAT(r.rectangles(), ElementsAre(Rect{0, 0, 20, 10}));
    EXPECT_EQ(r.nodeCount(), 1u);

    // A part appended below the last band is never coalesced with it.
    EXPECT_THAT(build({{0, 0, 10, 10}, {0, 10, 10, 20}}).rectangles(),
                ElementsAre(Rect{0, 0, 10, 10}, Rect{0, 10, 10, 20}));

    EXPECT_THAT(build({{0, 0, 10, 10}, {5, 5, 15, 15}}).rectangles(),
                ElementsAre(Rect{0, 0, 10, 5}, Rect{0, 5, 15, 10}, Rect{5, 10, 15, 15}));

    // A one-node band grows upwards over the gap and joins the band above.
    EXPECT_THAT(build({{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 10, 10, 20}, {0, 30, 10, 40}, {0, 20, 10, 30}})
                    .rectangles(),
                ElementsAre(Rect{0, 0, 10, 10}, Rect{20, 0, 30, 10}, Rect{0, 10, 10, 40}));

    // Contained and empty rectangles change nothing; a covering one replaces the region.
    Region c = build({{0, 0, 10, 10}});
    c.addRect({2, 2, 5, 5});
    c.addRect({7, 7, 7, 9});
    EXPECT_THAT(c.rectangles(), ElementsAre(Rect{0, 0, 10, 10}));
    EXPECT_EQ(c.nodeCount(), 0u);
    c.addRect({-5, -5, 20, 20});
    EXPECT_EQ(c.nodeCount(), 0u);
    EXPECT_EQ(c.bounds(), (Rect{-5, -5, 20, 20}));
}

TEST_F(RegionTest, RandomAdditionsKeepTheBandRulesAndThePixels)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> coord(-20, 40);
    for (int round = 0; round < 300; ++round) {
        Region region;
        Pixels model;
        const int adds = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < adds; ++i) {
            int x1 = coord(rng), x2 = coord(rng), y1 = coord(rng), y2 = coord(rng);
            if (rng() % 4 == 0) {
                // Shared edges and columns are where bands split and coalesce.
                x1 = x1 / 10 * 10;
                x2 = x2 / 10 * 10;
                y1 = y1 / 10 * 10;
                y2 = y2 / 10 * 10;
            }
            const Rect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            region.addRect(r);
            paint(model, r);
            ASSERT_TRUE(wellFormed(region)) << "round " << round << " add " << i;
            ASSERT_EQ(pixelsOf(region), model) << "round " << round << " add " << i << ": " << dump(region);
        }
    }
}

// Random regions for the two-region operations, rectangles and empty ones among them.
std::vector<Region> sampleRegions(unsigned seed, int n)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coord(-10, 30);
    std::vector<Region> out;
    for (int k = 0; k < n; ++k) {
        Region r;
        const int adds = static_cast<int>(rng() % 6);
        for (int i = 0; i < adds; ++i) {
            const int x1 = coord(rng), x2 = coord(rng), y1 = coord(rng), y2 = coord(rng);
            r.addRect({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
        }
        out.push_back(std::move(r));
    }
    return out;
}

TEST_F(RegionTest, UniteAndIntersectMatchThePixelsWhateverTheResultAliases)
{
    {
        const std::vector<Region> samples = sampleRegions(99, 40);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            for (std::size_t j = 0; j < samples.size(); ++j) {
                const Region& a = samples[i];
                const Region& b = samples[j];
                const Pixels pa = pixelsOf(a);
                const Pixels pb = pixelsOf(b);

                Region united;
                Region::unite(united, a, b);
                ASSERT_TRUE(wellFormed(united)) << dump(a) << " | " << dump(b);
                ASSERT_EQ(pixelsOf(united), pa | pb) << dump(a) << " | " << dump(b) << " = " << dump(united);

                Region common;
                common.addRect({100, 100, 120, 130});  // a result that held something before
                common.addRect({200, 200, 220, 230});
                Region::intersect(common, a, b);
                ASSERT_TRUE(wellFormed(common)) << dump(a) << " & " << dump(b);
                ASSERT_EQ(pixelsOf(common), pa & pb) << dump(a) << " & " << dump(b) << " = " << dump(common);
                if ((pa & pb).none()) {
                    EXPECT_EQ(common.bounds(), Rect{});
                }

                // The result may be either operand and ends the same as a separate result (taken
                // from a copy, so that a sample against itself is not the same-operand case).
                const Region aCopy = a;
                Region unitedApart;
                Region::unite(unitedApart, aCopy, b);
                Region commonApart;
                Region::intersect(commonApart, aCopy, b);
                Region intoA = a;
                Region::unite(intoA, intoA, b);
                EXPECT_EQ(intoA.rectangles(), unitedApart.rectangles());
                EXPECT_EQ(intoA.bounds(), unitedApart.bounds());
                Region intoB = b;
                Region::unite(intoB, aCopy, intoB);
                EXPECT_EQ(intoB.rectangles(), unitedApart.rectangles());
                Region cutA = a;
                Region::intersect(cutA, cutA, b);
                EXPECT_EQ(cutA.rectangles(), commonApart.rectangles());
                EXPECT_EQ(cutA.bounds(), commonApart.bounds());
                Region cutB = b;
                Region::intersect(cutB, aCopy, cutB);
                EXPECT_EQ(cutB.rectangles(), commonApart.rectangles());
            }
            Region self = samples[i];
            Region::unite(self, self, self);
            EXPECT_EQ(pixelsOf(self), pixelsOf(samples[i]));
            Region::intersect(self, self, self);
            EXPECT_EQ(pixelsOf(self), pixelsOf(samples[i]));
        }
    }
}

TEST_F(RegionTest, FastPathsAndTouchingBounds)
{
    // Bounds that only touch meet nowhere: the result is the empty region.
    Region left = build({{0, 0, 10, 10}, {0, 20, 5, 30}});
    Region right = build({{10, 0, 20, 10}, {12, 20, 20, 30}});
    Region out = build({{1, 1, 2, 2}});
    Region::intersect(out, left, right);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(out.bounds(), Rect{});
    EXPECT_EQ(out.nodeCount(), 0u);

    // Two rectangles intersect without nodes; a containing rectangle copies the other operand.
    Region::intersect(out, build({{0, 0, 10, 10}}), build({{5, 5, 15, 15}}));
    EXPECT_EQ(out.nodeCount(), 0u);
    EXPECT_EQ(out.bounds(), (Rect{5, 5, 10, 10}));
    const Region big = build({{-100, -100, 100, 100}});
    Region::intersect(out, big, left);
    EXPECT_EQ(out.rectangles(), left.rectangles());
    Region::unite(out, left, big);
    EXPECT_EQ(out.nodeCount(), 0u);
    EXPECT_EQ(out.bounds(), big.bounds());

    // Unions with the empty region copy the other side.
    Region::unite(out, Region(), left);
    EXPECT_EQ(out.rectangles(), left.rectangles());
    Region::unite(out, right, Region());
    EXPECT_EQ(out.rectangles(), right.rectangles());
}

TEST_F(RegionTest, CopiesReuseNodesAndMovesHandThemOver)
{
    Region three = build({{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}});
    ASSERT_EQ(three.nodeCount(), 3u);
    const Region::Node* firstBefore = three.firstNode();
    const Region::Node* secondBefore = firstBefore->next;

    const Region two = build({{0, 0, 5, 5}, {0, 10, 5, 15}});
    three = two;
    EXPECT_EQ(three.nodeCount(), 2u);
    EXPECT_EQ(three.firstNode(), firstBefore);
    EXPECT_EQ(three.firstNode()->next, secondBefore);
    EXPECT_EQ(three.rectangles(), two.rectangles());
    EXPECT_EQ(three.bounds(), two.bounds());
    EXPECT_TRUE(wellFormed(three));

    // A rectangle source, even one held in a node, gives a copy without nodes.
    Region oneNode = build({{0, 0, 10, 10}, {10, 0, 20, 10}});
    ASSERT_EQ(oneNode.nodeCount(), 1u);
    three = oneNode;
    EXPECT_EQ(three.nodeCount(), 0u);
    EXPECT_EQ(three.bounds(), (Rect{0, 0, 20, 10}));
    three = three;  // self-assignment keeps it
    EXPECT_EQ(three.bounds(), (Rect{0, 0, 20, 10}));

    Region source = build({{0, 0, 10, 10}, {5, 5, 15, 15}});
    const Region::Node* nodes = source.firstNode();
    const std::vector<Rect> rects = source.rectangles();
    Region target = build({{50, 50, 60, 60}, {70, 50, 80, 60}});
    target.moveFrom(source);
    EXPECT_EQ(target.firstNode(), nodes);
    EXPECT_EQ(target.rectangles(), rects);
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(source.nodeCount(), 0u);
    EXPECT_EQ(source.bounds(), Rect{});

    target.moveFrom(oneNode);
    EXPECT_EQ(target.nodeCount(), 0u);
    EXPECT_EQ(target.bounds(), (Rect{0, 0, 20, 10}));
    EXPECT_EQ(oneNode.nodeCount(), 0u);
    EXPECT_EQ(oneNode.bounds(), Rect{});

    // Only band-form regions hold nodes, all of them from the node pool.
    EXPECT_EQ(VT::GP::DA::nodePool().blocksInUse(), three.nodeCount() + two.nodeCount() + target.nodeCount());
}

TEST_F(RegionTest, ClearSetRectAndUpdateBounds)
{
    Region r = build({{0, 0, 10, 10}, {5, 5, 15, 15}});
    r.clearNodes();
    EXPECT_EQ(r.nodeCount(), 0u);
    EXPECT_EQ(r.bounds(), (Rect{0, 0, 15, 15}));  // left for the caller to set
    r.updateBounds();
    EXPECT_EQ(r.bounds(), (Rect{0, 0, 15, 15}));  // no nodes: the one-rectangle form stays

    r.setRect({3, 3, 3, 9});
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.bounds(), Rect{});

    Region s = build({{0, 0, 10, 10}, {20, 20, 30, 30}});
    s.clear();
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.bounds(), Rect{});
}

TEST_F(RegionTest, TranslateMovesEveryRectangleAndKeepsTheEmptyRegion)
{
    Region empty;
    empty.translate(5, 7);
    EXPECT_EQ(empty.bounds(), Rect{});
    EXPECT_TRUE(empty.isEmpty());

    Region r = build({{0, 0, 10, 10}, {5, 5, 15, 15}});
    r.translate(-3, 4);
    EXPECT_THAT(r.rectangles(), ElementsAre(Rect{-3, 4, 7, 9}, Rect{-3, 9, 12, 14}, Rect{2, 14, 12, 19}));
    EXPECT_EQ(r.bounds(), (Rect{-3, 4, 12, 19}));
    EXPECT_TRUE(wellFormed(r));

    Region one = build({{1, 2, 3, 4}});
    one.translate(10, 10);
    EXPECT_EQ(one.bounds(), (Rect{11, 12, 13, 14}));
}

TEST_F(RegionTest, RectInRegionClassifiesInsideOutsideAndPartly)
{
    const Region one = build({{0, 0, 10, 10}});
    const Region bands = build({{0, 0, 10, 10}, {0, 20, 10, 30}});
    struct Case {
        const Region* region;
        Rect rect;
        int expected;
    };
    const Case cases[] = {
        {&one, {0, 0, 10, 10}, Region::inside},
        {&one, {0, 0, 11, 10}, Region::partly},
        {&one, {-1, 0, 10, 10}, Region::partly},
        {&one, {10, 0, 20, 10}, Region::outside},
        {&one, {3, 3, 3, 3}, Region::outside},
        {&bands, {0, 12, 10, 18}, Region::outside},  // in the hole between the bands
        {&bands, {2, 2, 8, 8}, Region::inside},
        {&bands, {2, 22, 8, 28}, Region::inside},
        {&bands, {2, 5, 8, 25}, Region::partly},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.region->rectInRegion(c.rect), c.expected) << dump(*c.region);
    }
    EXPECT_EQ(Region().rectInRegion({0, 0, 5, 5}), Region::outside);
}

TEST_F(RegionTest, RectInRegionAndFindIntersectingAgreeWithThePixels)
{
    const std::vector<Region> samples = sampleRegions(7, 60);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(-12, 32);
    for (const Region& region : samples) {
        const Pixels px = pixelsOf(region);
        for (int k = 0; k < 40; ++k) {
            const int x1 = coord(rng), x2 = coord(rng), y1 = coord(rng), y2 = coord(rng);
            const Rect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            Pixels probe;
            paint(probe, r);
            const std::size_t covered = (probe & px).count();
            const int expected = r.isEmpty() || covered == 0 ? Region::outside
                                 : covered == probe.count()  ? Region::inside
                                                             : Region::partly;
            ASSERT_EQ(region.rectInRegion(r), expected) << dump(region) << " probe (" << r.left << ","
                                                        << r.top << "," << r.right << "," << r.bottom << ")";

            // Walking findIntersecting visits exactly the nodes that meet r.
            std::vector<const Region::Node*> found;
            for (const Region::Node* n = region.findIntersecting(nullptr, r); n != nullptr;
                 n = region.findIntersecting(n, r)) {
                found.push_back(n);
            }
            std::vector<const Region::Node*> meeting;
            for (const Region::Node* n = region.firstNode(); n != nullptr; n = n->next) {
                if (n->rect.left < r.right && r.left < n->rect.right && n->rect.top < r.bottom &&
                    r.top < n->rect.bottom) {
                    meeting.push_back(n);
                }
            }
            ASSERT_EQ(found, meeting) << dump(region);
        }
    }
    // The one-rectangle form has no nodes to find.
    EXPECT_EQ(build({{0, 0, 10, 10}}).findIntersecting(nullptr, {0, 0, 5, 5}), nullptr);
}

void collect(void* context, std::string_view text) { static_cast<std::string*>(context)->append(text); }

TEST(RegionNodePool, AShutDownUnderALiveRegionKeepsItsNodes)
{
    std::string said;
    os::ScopedDebuggerStandIn debugger(true, &collect, &said);
    VT::GP::DA::initNodePool();
    {
        Region r;
        r.addRect({0, 0, 10, 10});
        r.addRect({20, 5, 30, 15});
        const Pixels before = pixelsOf(r);
        VT::GP::DA::shutdownNodePool();  // the program goes on
        EXPECT_NE(said.find("region node pool: released with blocks still in use"), std::string::npos)
            << said;
        EXPECT_TRUE(wellFormed(r));
        EXPECT_EQ(pixelsOf(r), before);
    }  // its nodes go back into the chunk that was kept for them, and the chunk with the last one
    EXPECT_EQ(VT::GP::DA::nodePool().blocksInUse(), 0u);
}

}  // namespace
