// The button widget's zones, eased amounts and results, frame by frame.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "widget_frames.h"
#include "zorvik/gui/imp/widgets/button.h"
#include "zorvik/gui/text.h"

using namespace widget_test;
using namespace zorvik::gui::imp::widgets;
using R = WidgetButtonResult;

namespace {

const BrushSolid white{255, 255, 255, 255};

struct Button : ::testing::Test, Frames {
    WidgetButtonState button;
    ButtonKind kind = ButtonKind::Toggle;
    bool active = false;
    float width = 80.0f;
    std::string_view label = "limiter";

    // One frame of the button at (100, 100).
    R step() {
        R r{};
        frame([&] { r = button.draw({kind, active, 100.0f, 100.0f, width, label, "title", white}); });
        return r;
    }
};

}  // namespace

TEST_F(Button, ZonesOfTheKinds) {
    struct Case {
        ButtonKind kind;
        float width;
        float mx, my;
        bool hovered;
    };
    using K = ButtonKind;
    for (const Case c : {
             Case{K::OpenCircle, 0, 120, 100, true}, Case{K::OpenCircle, 0, 114, 114, true},
             Case{K::OpenCircle, 0, 100, 120.1f, false},
             Case{K::Cross, 0, 110, 100, true}, Case{K::Cross, 0, 110.1f, 100, false},
             Case{K::CircleDot, 12, 100, 88, true}, Case{K::CircleDot, 12, 112.1f, 100, false},
             Case{K::LargeReadout, 60, 100, 80, true}, Case{K::LargeReadout, 60, 159.9f, 119.9f, true},
             Case{K::LargeReadout, 60, 99.9f, 100, false}, Case{K::LargeReadout, 60, 160, 100, false},
             Case{K::LargeReadout, 60, 120, 120, false},
             Case{K::Readout, 60, 95, 90, true}, Case{K::Readout, 60, 94.9f, 100, false},
             Case{K::Readout, 60, 120, 110, false}, Case{K::Readout, 60, 159.9f, 109.9f, true},
             Case{K::FramedLabel, 80, 60, 80, true}, Case{K::FramedLabel, 80, 139.9f, 119.9f, true},
             Case{K::FramedLabel, 80, 140, 100, false}, Case{K::FramedLabel, 80, 100, 120, false},
             Case{K::Toggle, 80, 60, 90, true}, Case{K::Toggle, 80, 139.9f, 109.9f, true},
             Case{K::Toggle, 80, 59.9f, 100, false}, Case{K::Toggle, 80, 100, 110, false}}) {
        kind = c.kind;
        width = c.width;
        move(c.mx, c.my);
        EXPECT_EQ(step(), c.hovered ? R::Hovered : R::Outside)
            << static_cast<int>(c.kind) << " at " << c.mx << "," << c.my;
    }

    // The cursor in the zone but gone from the window.
    kind = K::Toggle;
    width = 80;
    move(100, 100);
    leave();
    EXPECT_EQ(step(), R::Outside);
}

TEST_F(Button, UnderlinedLabelsZoneFollowsItsText) {
    kind = ButtonKind::UnderlinedLabel;
    zorvik::gui::text::TextOptions o;
    o.x = 100;
    o.y = 102;
    o.size = 16;
    o.align_v = 2;
    o.align_h = 1;
    const auto half = [&](std::string_view s) {
        const auto r = zorvik::gui::text::text_measure(s, o);
        return (r.x1 - r.x0) / 2.0f;
    };
    const float short_half = half("ok"), long_half = half("a longer label");
    ASSERT_LT(short_half + 2.0f, long_half);
    for (const auto& [text, mx, hovered] : {std::tuple{"ok", 100 + short_half - 0.1f, true},
                                            std::tuple{"ok", 100 + short_half + 1.0f, false},
                                            std::tuple{"a longer label", 100 + short_half + 1.0f, true},
                                            std::tuple{"a longer label", 100 - long_half, true},
                                            std::tuple{"a longer label", 100 + long_half, false}}) {
        label = text;
        move(mx, 109.9f);
        EXPECT_EQ(step(), hovered ? R::Hovered : R::Outside) << text << " at " << mx;
    }
}

TEST_F(Button, EasedAmountsPerKind) {
    struct Case {
        ButtonKind kind;
        bool active, hovered;
        float hover0, lit0;
        std::vector<std::pair<float, float>> frames;  // hover, lit after each frame
    };
    using K = ButtonKind;
    for (const Case& c : std::vector<Case>{
             // An active toggle lights up without being hovered; a hovered one lights up too.
             {K::Toggle, true, false, 0, 0, {{0, 0.7f}, {0, 0.91f}}},
             {K::Toggle, false, true, 0, 0, {{0.7f, 0.7f}, {0.91f, 0.91f}}},
             {K::Toggle, false, false, 1, 1, {{0.3f, 0.3f}}},
             // The open circle opens fast and closes slowly; its hover is slow.
             {K::OpenCircle, true, true, 0, 0, {{0.3f, 0.7f}, {0.51f, 0.91f}}},
             {K::OpenCircle, false, false, 0, 1, {{0, 0.6f}, {0, 0.36f}}},
             {K::Cross, false, true, 0, 0, {{0.4f, 0}, {0.64f, 0}}},
             {K::CircleDot, true, true, 0, 0, {{0.7f, 0.7f}, {0.91f, 0.91f}}},
             {K::CircleDot, false, false, 1, 1, {{0.3f, 0.3f}}},
             // Kinds without a highlight leave it alone.
             {K::Readout, true, true, 0, 0.5f, {{0.7f, 0.5f}}},
             {K::LargeReadout, true, true, 0, 0.5f, {{0.7f, 0.5f}}},
             {K::FramedLabel, true, true, 0, 0.5f, {{0.7f, 0.5f}}},
             {K::UnderlinedLabel, true, false, 1, 0.5f, {{0.3f, 0.5f}}},
         }) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        kind = c.kind;
        active = c.active;
        width = 20;  // the readouts' zone then starts at x - 5 and reaches past x
        button = {c.hover0, c.lit0, false};
        move(c.hovered ? 101.0f : 300.0f, 100);
        for (const auto& [hover, lit] : c.frames) {
            step();
            EXPECT_NEAR(button.hover, hover, 1e-6f);
            EXPECT_NEAR(button.lit, lit, 1e-6f);
        }
    }
}

TEST_F(Button, PressReleasedAnywhereIsAClick) {
    move(100, 100);
    EXPECT_EQ(step(), R::Hovered);
    press();
    EXPECT_EQ(step(), R::Pressed);
    EXPECT_EQ(step(), R::Held);
    move(300, 300);  // dragged away, still held
    uint8_t cursor = 0;
    frame([&] {
        EXPECT_EQ(button.draw({kind, active, 100.0f, 100.0f, width, label, "", white}), R::Held);
        cursor = engine.cursor_requested;
    });
    EXPECT_EQ(cursor, cursor::pointing_hand);
    release();
    EXPECT_EQ(step(), R::Released);
    EXPECT_EQ(step(), R::Outside);

    // A right press is no press of a button.
    move(100, 100);
    press(MouseButton::Right);
    EXPECT_EQ(step(), R::Hovered);
    release(MouseButton::Right);
    step();

    // A press that began elsewhere and slides onto the button is none either.
    move(300, 300);
    press();
    EXPECT_EQ(step(), R::Outside);
    move(100, 100);
    EXPECT_EQ(step(), R::Hovered);
    release();
    EXPECT_EQ(step(), R::Hovered);
}

TEST_F(Button, HiddenButtonForgetsItsPress) {
    move(100, 100);
    press();
    EXPECT_EQ(step(), R::Pressed);
    // Hidden while the press ends, then shown again under the mouse.
    release();
    frame([] {});
    EXPECT_EQ(step(), R::Hovered) << "no click that the button never saw end";

    // Hidden while released and pressed again elsewhere: no Held, no click.
    EXPECT_EQ(step(), R::Hovered);
    after(1s);
    press();
    EXPECT_EQ(step(), R::Pressed);
    frame([] {});
    release();
    move(300, 300);
    frame([] {});
    after(1s);
    press();
    frame([] {});
    move(100, 100);
    EXPECT_EQ(step(), R::Hovered);
    release();
    EXPECT_EQ(step(), R::Hovered);
}

TEST_F(Button, MeasurementNeitherHoversNorPresses) {
    context::MeasureCells cells;
    context::State measure{context::Measure{&cells}};
    context::Scope scope(measure);
    // The mouse reads (0, 0), which is inside a cross at the origin, yet nothing hovers.
    EXPECT_EQ(button.draw({ButtonKind::Cross, false, 0.0f, 0.0f, 0.0f, "", "", white}), R::Outside);
    EXPECT_EQ(button.hover, 0.0f);
    EXPECT_FALSE(button.pressed);
}
