// Geometry of the drawing primitives: quad bounds, per-quad encodings, colour
// interpolation, grid snapping, the polyline subdivision and arc chords.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "zorvik/gui/brush.h"
#include "zorvik/gui/encode.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/imp/util.h"
#include "zorvik/gui/polyline.h"

namespace zorvik::gui {
namespace {

using polyline::Segment;
using tessaline::Bounds;

void expect_bounds(const Bounds& got, int left, int top, int right, int bottom) {
    EXPECT_EQ(got.left, left);
    EXPECT_EQ(got.top, top);
    EXPECT_EQ(got.right, right);
    EXPECT_EQ(got.bottom, bottom);
}

TEST(GeomBounds, RotatedBoxes) {
    const float c45 = std::sqrt(0.5f);
    struct Case {
        float cx, cy, w, h, sine, cosine;
        int left, top, right, bottom;
    } cases[] = {
        {20, 20, 12, 12, 0, 1, 8, 8, 32, 32},           // a circle of radius 10, stroke 2, with its margin
        {10.5f, 10.5f, 2.25f, 1, 0, 1, 8, 9, 13, 12},  // outer edges round outwards
        {2, 3, 5, 5, 0, 1, 0, 0, 7, 8},                // partly above and left of the window
        {-100, -100, 5, 5, 0, 1, 0, 0, 0, 0},          // entirely outside: zero area
        {70000, 10, 5, 5, 0, 1, 65535, 5, 65535, 15},  // beyond the largest edge
        {50, 50, 10, 0, c45, c45, 42, 42, 58, 58},     // a line turned by 45 degrees
        {50, 50, 10, 4, 1, 0, 46, 40, 54, 60},         // turned by 90 degrees: extents swap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " " << c.w << "x" << c.h);
        expect_bounds(geom::box_bounds(c.cx, c.cy, c.w, c.h, c.sine, c.cosine), c.left, c.top, c.right, c.bottom);
    }
}

TEST(GeomBounds, Arcs) {
    // Centre (50, 50.5), radius 20, stroke 4: pad 3, the ring's outer reach 23.
    struct Case {
        float rotation, half_sweep;
        int left, top, right, bottom;
    } cases[] = {
        {0, 180, 27, 27, 73, 74},   // full ring
        {30, 400, 27, 27, 73, 74},  // beyond a full turn: still a ring
        {180, 90, 27, 47, 73, 74},  // lower half: full width, from the centre down
        {0, 90, 27, 27, 73, 54},    // upper half
        {0, 0, 47, 27, 53, 34},     // a dot at the middle, straight up
        // Right quarter: ends at (50 + 14.14, 50.5 ± 14.14), passing the rightmost point.
        {90, 45, 61, 33, 73, 68},
        {90, -45, 61, 33, 73, 68},  // the half sweep counts by magnitude
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " half sweep " << c.half_sweep);
        const geom::ArcFrame f = geom::arc_frame(c.rotation, c.half_sweep);
        expect_bounds(geom::arc_bounds(50, 50.5f, 20, 4, f.sine, f.cosine, f.half_sine, f.half_cosine), c.left, c.top,
                      c.right, c.bottom);
    }
}

TEST(Encode, TruncatesAndClamps) {
    struct Case {
        float value;
        int range01, range11;
    } cases[] = {
        {0.0f, 0, 32767},  {1.0f, 255, 65535},    {-1.0f, 0, 0},    {0.5f, 127, 49151},
        {2.0f, 255, 65535}, {-3.0f, 0, 0},        {NAN, 0, 0},      {0.999f, 254, 65502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(encode::Range01{c.value}.encoded(), c.range01);
        EXPECT_EQ(encode::Range11{c.value}.encoded(), c.range11);
    }
}

TEST(BrushSolid, LerpsInSquaredSpace) {
    const BrushSolid black{0, 0, 0, 0}, white{255, 255, 255, 255};
    // sqrt(0.5)·255 = 180.3
    EXPECT_EQ(BrushSolid::lerp(black, white, 0.5f), (BrushSolid{180, 180, 180, 180}));
    const BrushSolid a{12, 200, 77, 255}, b{250, 3, 140, 0};
    EXPECT_EQ(BrushSolid::lerp(a, b, 0.0f), a);
    EXPECT_EQ(BrushSolid::lerp(b, a, 0.0f), b);
    // White to black at t = 0.75: sqrt((0 − 1)·0.75 + 1)·255 = 127.5, truncated.
    EXPECT_EQ(BrushSolid::lerp(white, black, 0.75f), (BrushSolid{127, 127, 127, 127}));
    // Beyond the ends the radicand turns negative and the channel reads 0, or saturates.
    EXPECT_EQ(BrushSolid::lerp(white, black, 2.0f), (BrushSolid{0, 0, 0, 0}));
    EXPECT_EQ(BrushSolid::lerp(black, white, 3.0f), (BrushSolid{255, 255, 255, 255}));
}

TEST(SnapToGrid, RoundsHalvesAwayFromZero) {
    struct Case {
        float value, offset, step, want;
    } cases[] = {
        {0.5f, 0, 1, 1},       {-0.5f, 0, 1, -1},   {0.49f, 0, 1, 0},       {7.2f, 0.5f, 2, 6.5f},
        {0.3f, 0, 1e-8f, 0.3f}, {123.456f, 0, 0, 123.456f}, {-2.6f, 0, 0.5f, -2.5f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(imp::util::snap_to_grid(c.value, c.offset, c.step), c.want) << c.value << " step " << c.step;
    }
}

std::uint32_t max_depth(const polyline::PolylineTree& tree) {
    std::uint32_t depth = 0;
    for (const auto& leaf : tree.leaves) depth = std::max(depth, leaf.depth);
    return depth;
}

TEST(PolylineTree, SingleSegmentIsOneLeafWithItsFrame) {
    const auto tree = polyline::subdivide({{10, 10, 50, 10}}, 2.0f, 100, 100);
    ASSERT_EQ(tree.leaves.size(), 1u);
    const auto quad = polyline::leaf_quad(tree.leaves[0], 2.0f);
    expect_bounds(quad.bounds, 8, 8, 52, 12);
    // Frame origin (6, 6), extent (48, 8).
    const auto& s = quad.slots[0];
    EXPECT_EQ(s.x0.encoded(), encode::Range01{4.0f / 48.0f}.encoded());
    EXPECT_EQ(s.y0.encoded(), encode::Range01{4.0f / 8.0f}.encoded());
    EXPECT_EQ(s.x1.encoded(), encode::Range01{44.0f / 48.0f}.encoded());
    EXPECT_EQ(s.y1.encoded(), encode::Range01{4.0f / 8.0f}.encoded());
    for (std::size_t i = 1; i < polyline::kSlots; ++i) {
        EXPECT_EQ(quad.slots[i].x0.value, 0.0f);
        EXPECT_EQ(quad.slots[i].y1.value, 0.0f);
    }
}

TEST(PolylineTree, TwelveSegmentsFitOneQuadThirteenSplit) {
    std::vector<Segment> segments;
    for (int i = 0; i < 13; ++i) {
        const float x = 20.0f + 3.0f * static_cast<float>(i);
        segments.push_back({x, 20, x + 2, 50});
    }
    const std::vector<Segment> twelve(segments.begin(), segments.begin() + 12);
    EXPECT_EQ(polyline::subdivide(twelve, 1.0f, 200, 200).leaves.size(), 1u);
    EXPECT_GT(polyline::subdivide(segments, 1.0f, 200, 200).leaves.size(), 1u);
}

TEST(PolylineTree, CrossingSegmentIsClippedIntoEveryLeafWithoutOverlap) {
    const float width = 2.0f, margin = width / 2 + 0.5f;
    const auto tree = polyline::subdivide({{5, 30, 200, 33}}, width, 256, 64);
    ASSERT_GT(tree.leaves.size(), 2u);
    std::vector<Bounds> quads;
    for (const auto& leaf : tree.leaves) {
        ASSERT_EQ(leaf.segments.size(), 1u);
        const Segment& s = leaf.segments[0];
        EXPECT_LE(leaf.rect.x1 - leaf.rect.x0, 64.0f);
        // The clipped part stays within the leaf's half grown by the margin.
        for (float x : {s.x0, s.x1}) {
            EXPECT_GE(x, leaf.rect.x0 - margin - 1e-3f);
            EXPECT_LE(x, leaf.rect.x1 + margin + 1e-3f);
        }
        quads.push_back(polyline::leaf_quad(leaf, width).bounds);
    }
    int covered = 0;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        covered += quads[i].right - quads[i].left;
        for (std::size_t j = i + 1; j < quads.size(); ++j) {
            const bool apart = quads[i].right <= quads[j].left || quads[j].right <= quads[i].left ||
                               quads[i].bottom <= quads[j].top || quads[j].bottom <= quads[i].top;
            EXPECT_TRUE(apart) << "quads " << i << " and " << j << " overlap";
        }
    }
    // The leaves meet column to column from round(5 − 1.5) to round(200 + 1.5):
    // below the root, nodes reach the split margin beyond their segments.
    EXPECT_EQ(covered, 202 - 4);
}

TEST(PolylineTree, CrowdedPixelStopsAtTheDepthLimit) {
    std::vector<Segment> segments(200, Segment{40.2f, 40.2f, 40.8f, 40.7f});
    const auto tree = polyline::subdivide(segments, 1.0f, 100, 100);
    ASSERT_FALSE(tree.leaves.empty());
    EXPECT_EQ(max_depth(tree), 9u);
    for (const auto& leaf : tree.leaves) EXPECT_EQ(leaf.segments.size(), 200u);
    // Only the first twelve are drawn.
    const auto quad = polyline::leaf_quad(tree.leaves[0], 1.0f);
    EXPECT_NE(quad.slots[11].x0.encoded(), 0);
}

TEST(PolylineTree, KeepsPointsAndDropsWhatLiesOutside) {
    EXPECT_TRUE(polyline::subdivide({}, 2.0f, 100, 100).leaves.empty());
    // Farther than the width outside the window on every side.
    EXPECT_TRUE(polyline::subdivide({{-10, 50, -3, 60}, {103, 10, 150, 10}, {50, -3.5f, 60, -3.5f}}, 2.0f, 100, 100)
                    .leaves.empty());
    const auto point = polyline::subdivide({{30, 30, 30, 30}}, 4.0f, 100, 100);
    ASSERT_EQ(point.leaves.size(), 1u);
    EXPECT_EQ(point.leaves[0].segments[0], (Segment{30, 30, 30, 30}));
    // A segment reaching in from outside keeps only its part near the window.
    const auto in = polyline::subdivide({{-1000, 50, 50, 50}}, 2.0f, 100, 100);
    ASSERT_EQ(in.leaves.size(), 1u);
    EXPECT_FLOAT_EQ(in.leaves[0].segments[0].x0, -2.0f);
}

TEST(PolylineTree, ClampsCoordinatesBeforeScaling) {
    const Segment s = polyline::to_device({-1e9f, 5, 3, 2e6f}, 2.0f);
    EXPECT_EQ(s, (Segment{-200000, 10, 6, 200000}));
}

std::vector<Segment> chords(float cx, float cy, float radius, float start, float end) {
    std::vector<Segment> out;
    for (Segment s : polyline::polyline_arc(cx, cy, radius, start, end)) out.push_back(s);
    return out;
}

TEST(PolylineArc, ChordsFollowTheCircle) {
    const auto full = chords(100, 50, 10, 0, 360);
    ASSERT_EQ(full.size(), 23u);
    EXPECT_FLOAT_EQ(full.front().x0, 100.0f);
    EXPECT_FLOAT_EQ(full.front().y0, 40.0f);
    EXPECT_GT(full.front().x1, 100.0f);  // clockwise on the screen: to the right first
    for (std::size_t i = 0; i < full.size(); ++i) {
        const Segment& s = full[i];
        if (i > 0) {
            EXPECT_EQ(s.x0, full[i - 1].x1);
        }
        EXPECT_NEAR(std::hypot(s.x1 - 100, s.y1 - 50), 10.0f, 1e-3f);
        // Sagitta: the chord's middle lies at most 0.1 inside the circle.
        EXPECT_LE(10.0f - std::hypot((s.x0 + s.x1) / 2 - 100, (s.y0 + s.y1) / 2 - 50), 0.1f + 1e-4f);
    }
    EXPECT_NEAR(full.back().x1, 100.0f, 1e-3f);
    EXPECT_NEAR(full.back().y1, 40.0f, 1e-3f);

    const auto back = chords(0, 0, 10, 90, 0);  // counter-clockwise from the right to the top
    ASSERT_FALSE(back.empty());
    EXPECT_FLOAT_EQ(back.front().x0, 10.0f);
    EXPECT_NEAR(back.front().y0, 0.0f, 1e-5f);
    EXPECT_LT(back.front().y1, 0.0f);
    EXPECT_NEAR(back.back().x1, 0.0f, 1e-4f);
    EXPECT_NEAR(back.back().y1, -10.0f, 1e-4f);
}

TEST(PolylineArc, SegmentCounts) {
    const float turn = 2.0f * std::numbers::pi_v<float>;
    EXPECT_TRUE(chords(0, 0, 10, 45, 45).empty());
    EXPECT_TRUE(chords(0, 0, 10, NAN, 45).empty());
    // A tiny radius counts as 0.2: ceil(π / acos(0.5)) = 3 chords of that circle.
    const auto tiny = chords(0, 0, 0.05f, 0, 360);
    ASSERT_EQ(tiny.size(), 3u);
    EXPECT_NEAR(std::hypot(tiny[0].x0, tiny[0].y0), 0.2f, 1e-6f);
    // Sweeps beyond a turn stop at one turn.
    EXPECT_EQ(chords(0, 0, 10, 0, 1000).size(), 23u);
    EXPECT_EQ(polyline::arc_segment_count(10, -turn), 23u);
    // A huge radius would need more chords than any window shows: capped.
    EXPECT_EQ(polyline::arc_segment_count(1e30f, turn), polyline::kMaxArcSegments);
    EXPECT_EQ(chords(0, 0, 1e30f, 0, 360).size(), polyline::kMaxArcSegments);
    EXPECT_EQ(polyline::arc_segment_count(INFINITY, turn), polyline::kMaxArcSegments);
}

}  // namespace
}  // namespace zorvik::gui
