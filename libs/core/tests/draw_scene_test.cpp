// Primitives drawn on Mesa's software renderer and read back. A white opaque
// brush on a cleared transparent frame leaves the coverage in the alpha byte.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "egl_context.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/polyline.h"
#include "zorvik/gui/text_draw.h"

namespace zorvik::gui {
namespace {

using polyline::Segment;
using tessaline::Bounds;
using tessaline::opengl::OpenGl;
using tessaline::testing::EglContext;

static constexpr int kSize = 128;

// Installs a target for the lifetime of the scope and restores the previous one.
class ScopedDrawTarget {
public:
    explicit ScopedDrawTarget(DrawTarget& target) : previous_(exchange_draw_target(&target)) {}
    ~ScopedDrawTarget() { exchange_draw_target(previous_); }
    ScopedDrawTarget(const ScopedDrawTarget&) = delete;
    ScopedDrawTarget& operator=(const ScopedDrawTarget&) = delete;

private:
    DrawTarget* previous_;
};
const BrushSolid kWhite{255, 255, 255, 255};

// Coverage at signed distance d (pixels) from an edge: 1 − smoothstep(−0.59, 0.59, d).
float coverage(float d) {
    const float t = std::fmin(std::fmax((d + 0.59f) / 1.18f, 0.0f), 1.0f);
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

struct Probe {
    int x, y;
    float cover;  // expected coverage 0..1
};

class Scene : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(egl.error(), ""); }

    // Draws one frame at `scale` and keeps the quads it issued and its pixels.
    template <class Draw>
    void frame(Draw draw, float scale = 1.0f) {
        egl.clear_color(0.0f, 0.0f, 0.0f, 0.0f);
        DrawTarget target{&renderer, scale, kSize / scale, kSize / scale};
        ScopedDrawTarget installed(target);
        renderer.begin_pass(kSize, kSize);
        draw();
        quads = renderer.data().encoder.quads;
        renderer.end_pass();
        pixels = egl.read_pixels();
    }

    int alpha(int x, int y) const { return pixels[static_cast<std::size_t>(y * kSize + x)][3]; }

    void expect_probes(std::initializer_list<Probe> probes, int tolerance) const {
        for (const Probe& p : probes) {
            EXPECT_NEAR(alpha(p.x, p.y), p.cover * 255.0f, tolerance) << "pixel " << p.x << "," << p.y;
        }
    }

    // The rectangle of pixels with alpha above `threshold`, as left, top, right, bottom (exclusive).
    std::optional<std::array<int, 4>> ink(int threshold, int top = 0, int bottom = kSize) const {
        std::optional<std::array<int, 4>> box;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (alpha(x, y) <= threshold) continue;
                if (!box) box = std::array<int, 4>{x, y, x + 1, y + 1};
                auto& b = *box;
                b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
            }
        }
        return box;
    }

    EglContext egl{kSize, kSize};
    OpenGl renderer{egl.loader(), false};
    std::vector<tessaline::opengl::codegen::encoding::QuadEncoded> quads;
    std::vector<std::array<std::uint8_t, 4>> pixels;
};

void expect_quad(const tessaline::opengl::codegen::encoding::QuadEncoded& q, int left, int top, int right,
                 int bottom) {
    EXPECT_EQ(q.left, left);
    EXPECT_EQ(q.top, top);
    EXPECT_EQ(q.right, right);
    EXPECT_EQ(q.bottom, bottom);
}

TEST_F(Scene, QuadsOfThePrimitives) {
    frame([] {
        geom::circle_stroke(kWhite, 20, 20, 10, 2);
        geom::rect_fill(kWhite, 2, 3, 4, 4, 0);         // partly above and left of the frame
        geom::rect_fill(kWhite, -50, 40, 4, 4, 0);      // entirely outside: no quad
        geom::arc(kWhite, 64.5f, 64.5f, 20, 4, 180, 90);  // lower half ring
    });
    ASSERT_EQ(quads.size(), 3u);
    expect_quad(quads[0], 8, 8, 32, 32);
    expect_quad(quads[1], 0, 0, 7, 8);
    expect_quad(quads[2], 41, 61, 88, 88);

    // At scale 2 every length doubles: half sizes 10 + 1 of margin about (20, 20).
    frame([] { geom::rect_fill(kWhite, 10, 10, 5, 5, 0); }, 2.0f);
    ASSERT_EQ(quads.size(), 1u);
    expect_quad(quads[0], 9, 9, 31, 31);
}

TEST_F(Scene, MeasurementDrawsNothingAndStillMeasuresText) {
    DrawTarget measuring{nullptr, 1.0f, 0.0f, 0.0f};
    ScopedDrawTarget installed(measuring);
    renderer.begin_pass(kSize, kSize);
    geom::rect_fill(kWhite, 20, 20, 5, 5, 1);
    geom::arc(kWhite, 20, 20, 5, 1, 0, 90);
    polyline::polyline(kWhite, std::vector<Segment>{{0, 0, 50, 50}}, 2.0f);
    text::TextOptions options;
    options.x = 10;
    options.y = 20;
    options.size = 16;
    const text::Rect drawn = text::text(kWhite, "Hi there", options);
    EXPECT_TRUE(renderer.data().encoder.quads.empty());
    renderer.end_pass();
    const text::Rect measured = text::text_measure("Hi there", options);
    EXPECT_EQ(drawn.x0, measured.x0);
    EXPECT_EQ(drawn.y0, measured.y0);
    EXPECT_EQ(drawn.x1, measured.x1);
    EXPECT_EQ(drawn.y1, measured.y1);
}

TEST_F(Scene, Boxes) {
    // A box with edges on pixel centres (43.5 .. 84.5, 53.5 .. 74.5), corners of radius 4.
    frame([] { geom::rect_fill(kWhite, 64, 64, 20.5f, 10.5f, 4); });
    const float corner = std::hypot(3.0f, 3.0f) - 4.0f;  // pixel (83, 73): q = (3, 3)
    expect_probes({{64, 64, 1}, {84, 64, coverage(0)}, {83, 64, 1}, {85, 64, 0}, {64, 74, coverage(0)},
                   {64, 53, coverage(0)}, {43, 64, coverage(0)}, {82, 72, 1}, {83, 73, coverage(corner)},
                   {84, 74, 0}, {20, 20, 0}},
                  2);

    // Thinner than a pixel: one pixel at a quarter of the coverage.
    frame([] { geom::rect_fill(kWhite, 20.5f, 100.5f, 0.25f, 0.25f, 0); });
    expect_probes({{20, 100, 0.25f * coverage(-0.5f)}, {21, 100, 0.25f * coverage(0.5f)}, {22, 100, 0}}, 2);

    // The outline's stroke is centred on the edge at x = 84.5.
    frame([] { geom::rect_stroke(kWhite, 64, 64, 20.5f, 20.5f, 0, 2); });
    expect_probes({{84, 64, 1}, {83, 64, coverage(0)}, {85, 64, coverage(0)}, {64, 64, 0}, {86, 64, 0},
                   {64, 43, 1}},
                  2);
}

TEST_F(Scene, Circles) {
    frame([] {
        geom::circle_fill(kWhite, 40.5f, 40.5f, 10);
        geom::circle_stroke(kWhite, 90.5f, 90.5f, 10, 2);
    });
    const float diagonal = 7.0f * std::sqrt(2.0f) - 10.0f;  // pixel (47, 47)
    expect_probes({{40, 40, 1}, {50, 40, coverage(0)}, {49, 40, 1}, {51, 40, 0}, {40, 30, coverage(0)},
                   {47, 47, coverage(diagonal)}, {48, 48, 0}},
                  2);
    // Stroke ring from radius 9 to 11.
    expect_probes({{100, 90, 1}, {90, 80, 1}, {99, 90, coverage(0)}, {101, 90, coverage(0)}, {90, 90, 0},
                   {102, 90, 0}},
                  2);
}

TEST_F(Scene, Arcs) {
    // Upper half ring about (64.5, 64.5): centre line radius 20, stroke 4, round ends at (44.5 | 84.5, 64.5).
    frame([] { geom::arc(kWhite, 64.5f, 64.5f, 20, 4, 0, 90); });
    expect_probes({{64, 44, 1}, {64, 42, coverage(0)}, {64, 46, coverage(0)}, {64, 48, 0}, {64, 84, 0},
                   {84, 64, 1}, {44, 64, 1}, {84, 66, coverage(0)}, {84, 68, 0}, {71, 45, 1}},
                  3);

    // Turned by 180 degrees: the lower half.
    frame([] { geom::arc(kWhite, 64.5f, 64.5f, 20, 4, 180, 90); });
    expect_probes({{64, 84, 1}, {64, 44, 0}, {84, 64, 1}, {84, 62, coverage(0)}}, 3);

    // No sweep: a round dot of the stroke width at the top; a full sweep: a ring.
    frame([] {
        geom::arc(kWhite, 30.5f, 30.5f, 20, 4, 0, 0);
        geom::arc(kWhite, 90.5f, 90.5f, 20, 4, 0, 180);
    });
    expect_probes({{30, 10, 1}, {32, 10, coverage(0)}, {30, 12, coverage(0)}, {34, 10, 0}, {30, 50, 0},
                   {90, 110, 1}, {70, 90, 1}, {110, 90, 1}, {90, 70, 1}, {90, 90, 0}},
                  3);
}

TEST_F(Scene, Polylines) {
    // A long line across several quads, two pixels wide, centred on row 100.5. Its
    // 8-bit frame coordinates move it by up to a quarter pixel, hence the tolerance.
    frame([] { polyline::polyline(kWhite, std::vector<Segment>{{4, 100.5f, 124, 100.5f}}, 2.0f); });
    EXPECT_GT(quads.size(), 1u);
    for (int x = 6; x <= 121; ++x) {
        SCOPED_TRACE(x);
        // Quads meet without overlap: the edge rows read the same along the whole line.
        expect_probes({{x, 100, 1}, {x, 99, coverage(0)}, {x, 101, coverage(0)}, {x, 98, 0}, {x, 102, 0}}, 10);
    }
    expect_probes({{3, 100, coverage(-0.5f)}, {2, 100, coverage(0.5f)}, {1, 100, 0}}, 10);

    // Half a pixel wide: a one-pixel line at half coverage.
    frame([] { polyline::polyline(kWhite, std::vector<Segment>{{10, 110.5f, 118, 110.5f}}, 0.5f); });
    expect_probes({{60, 110, 0.5f * coverage(-0.5f)}, {60, 109, 0.5f * coverage(0.5f)}, {60, 108, 0}}, 6);

    // A point draws a round dot; arc chords draw a circle.
    frame([] {
        polyline::polyline(kWhite, std::vector<Segment>{{30.5f, 30.5f, 30.5f, 30.5f}}, 4.0f);
        polyline::polyline(kWhite, polyline::polyline_arc(80.5f, 80.5f, 30, 0, 360), 2.0f);
    });
    expect_probes({{30, 30, 1}, {32, 30, coverage(0)}, {30, 28, coverage(0)}, {33, 30, 0}, {80, 50, 1},
                   {110, 80, 1}, {80, 110, 1}, {50, 80, 1}, {80, 80, 0}, {80, 48, 0}},
                  10);
}

TEST_F(Scene, PolylineAtScaleTwo) {
    // The same line in UI units at scale 2: device row 100.5 from column 8 to 120.
    frame([] { polyline::polyline(kWhite, std::vector<Segment>{{4, 50.25f, 60, 50.25f}}, 1.0f); }, 2.0f);
    expect_probes({{60, 100, 1}, {60, 99, coverage(0)}, {60, 98, 0}, {7, 100, coverage(-0.5f)}}, 10);
}

TEST_F(Scene, TextAtTwoSizes) {
    text::TextOptions small;
    small.x = 4;
    small.y = 4;
    small.size = 16;
    text::TextOptions large = small;
    large.y = 40;
    large.size = 32;
    text::Rect small_box{}, large_box{};
    frame([&] {
        small_box = text::text(kWhite, "HIT", small);
        large_box = text::text(kWhite, "HIT", large);
    });
    EXPECT_EQ(quads.size(), 6u);
    for (const auto& [box, options] : {std::pair{small_box, small}, std::pair{large_box, large}}) {
        const text::Rect measured = text::text_measure("HIT", options);
        EXPECT_FLOAT_EQ(box.x0, measured.x0);
        EXPECT_FLOAT_EQ(box.y1, measured.y1);
        // Every drawn pixel lies within the measured rectangle, and the ink fills
        // most of it (the boxes add the distance field's margin).
        const auto drawn = ink(16, static_cast<int>(std::floor(box.y0)) - 2, static_cast<int>(std::ceil(box.y1)) + 2);
        ASSERT_TRUE(drawn);
        const auto [left, top, right, bottom] = *drawn;
        EXPECT_GE(left, std::floor(box.x0));
        EXPECT_GE(top, std::floor(box.y0));
        EXPECT_LE(right, std::ceil(box.x1));
        EXPECT_LE(bottom, std::ceil(box.y1));
        EXPECT_GT(static_cast<float>(right - left), 0.7f * (box.x1 - box.x0));
        EXPECT_GT(static_cast<float>(bottom - top), 0.4f * (box.y1 - box.y0));
    }
    // Twice the size, twice the extent.
    const auto a = *ink(16, 0, 36), b = *ink(16, 36, kSize);
    EXPECT_NEAR(static_cast<float>(b[2] - b[0]) / static_cast<float>(a[2] - a[0]), 2.0f, 0.15f);
    EXPECT_NEAR(static_cast<float>(b[3] - b[1]) / static_cast<float>(a[3] - a[1]), 2.0f, 0.2f);

    // The stem of the large I: full coverage at its box's centre, clear just past its box.
    const auto glyphs = text::layout("HIT", large);
    const auto& i = glyphs[1];
    const int cx = static_cast<int>(i.x + i.w / text::kPixelsPerEm / 2);
    const int cy = static_cast<int>(i.y + i.h / text::kPixelsPerEm / 2);
    EXPECT_GT(alpha(cx, cy), 240);
    EXPECT_EQ(alpha(cx, static_cast<int>(large_box.y1) + 1), 0);
}

TEST_F(Scene, RotatedTextAtScaleTwo) {
    // Turned clockwise by 90 degrees: the pen runs down the screen.
    text::TextOptions options;
    options.x = 40;
    options.y = 4;
    options.size = 12;
    options.rotation = 90;
    text::Rect box{};
    frame([&] { box = text::text(kWhite, "HIT", options); }, 2.0f);
    const text::Rect measured = text::text_measure("HIT", options);
    EXPECT_NEAR(box.x0, measured.x0, 1e-4f);
    EXPECT_NEAR(box.y0, measured.y0, 1e-4f);
    EXPECT_NEAR(box.x1, measured.x1, 1e-4f);
    EXPECT_NEAR(box.y1, measured.y1, 1e-4f);
    EXPECT_GT(box.y1 - box.y0, 1.5f * (box.x1 - box.x0));
    const auto drawn = ink(16);
    ASSERT_TRUE(drawn);
    const auto [left, top, right, bottom] = *drawn;
    EXPECT_GE(left, std::floor(2 * box.x0));
    EXPECT_GE(top, std::floor(2 * box.y0));
    EXPECT_LE(right, std::ceil(2 * box.x1));
    EXPECT_LE(bottom, std::ceil(2 * box.y1));
    EXPECT_GT(static_cast<float>(bottom - top), 0.7f * 2 * (box.y1 - box.y0));
    EXPECT_GT(static_cast<float>(right - left), 0.4f * 2 * (box.x1 - box.x0));
}

TEST_F(Scene, EmptyTextIsAnEmptyRectangleAtTheAnchor) {
    text::TextOptions options;
    options.x = 12;
    options.y = 34;
    text::Rect box{};
    frame([&] { box = text::text(kWhite, "\a\x01", options); });
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(box.x0, 12.0f);
    EXPECT_EQ(box.x1, 12.0f);
    EXPECT_EQ(box.y0, 34.0f);
    EXPECT_EQ(box.y1, 34.0f);
}

}  // namespace
}  // namespace zorvik::gui
