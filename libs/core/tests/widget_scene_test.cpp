// The widgets drawn through a live frame on Mesa's software renderer. A white
// opaque brush on a cleared transparent frame leaves the coverage in the alpha
// byte.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "egl_context.h"
#include "widget_frames.h"
#include "zorvik/gui/imp/widgets/button.h"
#include "zorvik/gui/imp/widgets/value.h"
#include "zorvik/gui/text.h"

using namespace widget_test;
using namespace zorvik::gui::imp::widgets;

namespace {

static constexpr int kSize = 128;
const BrushSolid white{255, 255, 255, 255};

using Box = std::array<int, 4>;  // left, top, right, bottom (exclusive)

class WidgetScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(egl.error(), "");
        input.engine.window_size = {float(kSize), float(kSize)};
    }

    // One frame of `draw`, read back.
    template <class F>
    void render(F&& draw) {
        egl.clear_color(0.0f, 0.0f, 0.0f, 0.0f);
        renderer.begin_pass(kSize, kSize);
        input.frame(draw);
        renderer.end_pass();
        pixels = egl.read_pixels();
    }

    int alpha(int x, int y) const { return pixels[static_cast<std::size_t>(y * kSize + x)][3]; }

    // The rectangle of pixels more than half covered.
    std::optional<Box> ink() const {
        std::optional<Box> box;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (alpha(x, y) <= 127) continue;
                if (!box) box = Box{x, y, x + 1, y + 1};
                auto& b = *box;
                b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
            }
        }
        return box;
    }

    tessaline::testing::EglContext egl{kSize, kSize};
    tessaline::opengl::OpenGl renderer{egl.loader(), false};
    Frames input{&renderer};
    std::vector<std::array<std::uint8_t, 4>> pixels;
};

}  // namespace

// The framed layout's outline is a stroke of width 2 x hover + 2 on a box of
// half size (width/2 + hover, 10 + hover): its outer edge lies 1 + 2 x hover
// beyond the box of half size (width/2, 10).
TEST_F(WidgetScene, FramedValueGrowsWithHover) {
    Recorder handler;
    WidgetValueState widget;
    const auto draw = [&] { widget.draw({ValueLayout::Framed, 64, 64, 80, white, handler, true, true, true}); };

    input.move(5, 5);  // away
    render(draw);
    EXPECT_EQ(ink(), (Box{64 - 41, 64 - 11, 64 + 41, 64 + 11}));

    widget.hover = 1.0f;
    input.move(64, 64);
    render(draw);
    EXPECT_EQ(widget.hover, 1.0f);
    EXPECT_EQ(ink(), (Box{64 - 43, 64 - 13, 64 + 43, 64 + 13}));
    EXPECT_GT(alpha(64, 64), 127) << "the value text in the middle";
}

// At full hover the text layout rounds the corners of the text block with
// quarter circles of radius 8 centred on (x, y - 20), (x + w, y - 20),
// (x + w, y + 18) and (x, y + 18), w the wider of the two texts.
TEST_F(WidgetScene, TextValueDrawsCornersOnHover) {
    Recorder handler;
    WidgetValueState widget;
    const float x = 20, y = 50;
    const auto draw = [&] { widget.draw({ValueLayout::Text, x, y, 100, white, handler, true, true, true}); };
    zorvik::gui::text::TextOptions value_options, title_options;
    value_options.x = title_options.x = x;
    value_options.y = y;
    title_options.y = y + 16;
    value_options.size = 28;
    title_options.size = 14;
    value_options.align_v = title_options.align_v = 4;
    const auto width = [](const zorvik::gui::text::Rect& r) { return r.x1 - r.x0; };
    const float w = std::fmax(width(zorvik::gui::text::text_measure("50%", value_options)),
                              width(zorvik::gui::text::text_measure("drive", title_options)));
    ASSERT_LT(x + w + 8, kSize);
    const float d = 8.0f / std::sqrt(2.0f);  // the middle of each arc, on the diagonal
    const std::array<std::array<float, 2>, 4> middles{{{x + w + d, y - 20 - d},
                                                       {x + w + d, y + 18 + d},
                                                       {x - d, y + 18 + d},
                                                       {x - d, y - 20 - d}}};

    input.move(x + 1, y);
    widget.hover = 1.0f;
    render(draw);
    for (const auto& [px, py] : middles) EXPECT_GT(alpha(int(px), int(py)), 100) << px << "," << py;

    // Not hovered, the amount halves each frame; at 0.2 the corners are gone.
    input.move(5, 120);
    widget.hover = 0.4f;
    render(draw);
    EXPECT_FLOAT_EQ(widget.hover, 0.2f);
    for (const auto& [px, py] : middles) EXPECT_EQ(alpha(int(px), int(py)), 0) << px << "," << py;
}

// The toggle's frame: half size (width/2 + lit, 10 + lit), stroke 2 x lit + 2,
// so its outer edge moves from 1 to 3 units beyond (width/2, 10).
TEST_F(WidgetScene, ToggleFrameGrowsWhenLit) {
    WidgetButtonState button;
    bool active = false;
    const auto draw = [&] { button.draw({ButtonKind::Toggle, active, 64, 64, 60, "on", "", white}); };
    input.move(5, 5);
    render(draw);
    EXPECT_EQ(ink(), (Box{64 - 31, 64 - 11, 64 + 31, 64 + 11}));

    active = true;
    button.lit = 1.0f;
    render(draw);
    EXPECT_EQ(button.lit, 1.0f);
    EXPECT_EQ(ink(), (Box{64 - 33, 64 - 13, 64 + 33, 64 + 13}));
}

// Lit, the open circle leaves a quarter turn open at the top with a bar from
// y - 19 to y - 3 in it; unlit it is a closed ring without the bar.
TEST_F(WidgetScene, OpenCircleOpensWithItsBar) {
    WidgetButtonState button;
    bool active = true;
    const auto draw = [&] { button.draw({ButtonKind::OpenCircle, active, 64, 64, 0, "", "", white}); };
    input.move(5, 5);
    const int bar_x = 64, bar_y = 56;
    // On the ring, 30 degrees right of the top: inside the opening.
    const int gap_x = 64 + 7, gap_y = int(64 - 14 * std::cos(std::numbers::pi / 6));
    const int bottom_x = 64, bottom_y = 64 + 14;

    button.lit = 1.0f;
    render(draw);
    EXPECT_GT(alpha(bar_x, bar_y), 200);
    EXPECT_LT(alpha(gap_x, gap_y), 20);
    EXPECT_GT(alpha(bottom_x, bottom_y), 127);

    active = false;
    button.lit = 0.0f;
    render(draw);
    EXPECT_EQ(alpha(bar_x, bar_y), 0);
    EXPECT_GT(alpha(gap_x, gap_y), 127);
    EXPECT_GT(alpha(bottom_x, bottom_y), 127);
}

// The circle and dot fills its middle while lit; the underlined label shows
// its underline (2 x hover thick, 10 units below y) while hovered.
TEST_F(WidgetScene, DotAndUnderline) {
    WidgetButtonState dot, underlined;
    bool on = true;
    const auto draw = [&] {
        dot.draw({ButtonKind::CircleDot, on, 30, 30, 12, "", "", white});
        underlined.draw({ButtonKind::UnderlinedLabel, false, 80, 90, 0, "ok", "", white});
    };
    input.move(80, 90);
    dot.lit = 1.0f;
    underlined.hover = 1.0f;
    render(draw);
    EXPECT_GT(alpha(30, 30), 200);
    EXPECT_GT(alpha(80, 100), 200);

    input.move(5, 120);
    on = false;
    dot.lit = 0.0f;
    underlined.hover = 0.0f;
    render(draw);
    EXPECT_EQ(alpha(30, 30), 0);
    EXPECT_EQ(alpha(80, 100), 0);
    EXPECT_GT(alpha(30 + 12, 30), 127) << "the ring stays";
}
