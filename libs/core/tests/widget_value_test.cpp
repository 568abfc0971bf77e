// The value widget driven by scripted input frames with a hand-moved clock.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "widget_frames.h"
#include "zorvik/gui/imp/widgets/value.h"

using namespace widget_test;
using namespace zorvik::gui::imp::widgets;

namespace {

const BrushSolid white{255, 255, 255, 255};

// A text-layout widget whose zone is 40 <= x < 140, 80 <= y < 120.
struct ValueWidget : ::testing::Test, Frames {
    Recorder handler;
    WidgetValueState widget;
    ValueLayout layout = ValueLayout::Text;
    bool resettable = true, scrollable = true, draggable = true;

    uint8_t step() {
        return frame([&] {
            widget.draw({layout, 40.0f, 100.0f, 100.0f, white, handler, draggable, resettable, scrollable});
        });
    }
    std::vector<float> sets() { return std::exchange(handler.sets, {}); }
    bool idle() const { return std::holds_alternative<value::Idle>(widget.state); }
};

void expect_values(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "value " << i;
}

}  // namespace

TEST_F(ValueWidget, DragMeasuresFromThePressWhereverTheMouseGoes) {
    move(50, 100);
    press();
    EXPECT_EQ(step(), cursor::grabbing);
    EXPECT_TRUE(sets().empty()) << "a press only starts the drag";

    move(60, 110);  // 10 right, 10 down
    step();
    move(60, 90);   // 10 right, 10 up
    step();
    EXPECT_EQ(widget.value_text, "70%") << "the drag's value, not the handler's";
    EXPECT_EQ(widget.title_text, "drive");
    move(300, 300);  // far outside the zone, still held: 250 right, 200 down
    EXPECT_EQ(step(), cursor::grabbing);
    move(60, 90);
    step();
    expect_values(sets(), {0.5f, 0.7f, 1.0f, 0.7f});

    // A motion and the release between two frames: the drag takes the
    // motion (30 right, 20 up from the press), then letting go sets that
    // last value once more, after any click time.
    after(300ms);
    move(80, 80);
    release();
    EXPECT_EQ(step(), cursor::grabbing);
    EXPECT_EQ(step(), cursor::pointing_hand);
    expect_values(sets(), {1.0f, 1.0f});
    EXPECT_TRUE(idle());
    EXPECT_EQ(widget.value_text, "50%") << "the handler's value again";
}

TEST_F(ValueWidget, ControlRebasesTheDragWithoutAJump) {
    move(50, 100);
    press();
    step();
    move(60, 100);
    step();  // 0.5 + 10 x 0.01
    key(Key::Control, Action::Control, true);
    move(70, 100);
    step();  // measured afresh from here and from 0.6
    move(80, 100);
    step();  // + 10 x 0.001
    key(Key::Control, Action::Control, false);
    move(90, 100);
    step();
    move(100, 100);
    step();  // + 10 x 0.01
    expect_values(sets(), {0.6f, 0.6f, 0.61f, 0.61f, 0.71f});
}

TEST_F(ValueWidget, DoubleClickAndAltClickReset) {
    move(50, 100);
    press();
    step();
    release();
    step();
    expect_values(sets(), {0.5f});  // the first click only sets the drag value again

    after(100ms);
    press();  // completes a double click: resets, no drag
    EXPECT_EQ(step(), cursor::pointing_hand);
    expect_values(sets(), {0.25f});
    EXPECT_TRUE(idle());
    move(90, 60);
    step();
    release();
    step();
    EXPECT_TRUE(sets().empty());

    after(1s);
    key(Key::Alt, Action::Alt, true);
    move(50, 100);
    press();
    step();
    expect_values(sets(), {0.25f});
    EXPECT_TRUE(idle());
    release();
    key(Key::Alt, Action::Alt, false);
    step();

    // A widget that does not reset treats the Alt-press as the start of a drag.
    resettable = false;
    after(1s);
    key(Key::Alt, Action::Alt, true);
    press();
    step();
    EXPECT_TRUE(std::holds_alternative<value::Dragging>(widget.state));
    EXPECT_TRUE(sets().empty());
}

TEST_F(ValueWidget, LeftThenRightPressIsNoDoubleClick) {
    move(50, 100);
    press(MouseButton::Left);
    step();
    release(MouseButton::Left);
    step();
    sets();
    after(100ms);
    press(MouseButton::Right);
    step();
    EXPECT_TRUE(std::holds_alternative<value::Dragging>(widget.state)) << "the right press starts a drag";
    EXPECT_TRUE(sets().empty()) << "no reset";
}

TEST_F(ValueWidget, ShortStillClickStepsAWidgetThatDoesNotReset) {
    struct Case {
        bool resettable;
        int elapsed_ms;
        float dx, dy;
        float expected;  // set on release; the handler's value is 0.3, the drag adds 0.01 per unit right or up
    };
    for (const Case c : {Case{false, 150, 3, 0, 1.0f - 0.33f}, Case{false, 199, 3, 3.9f, 1.0f - 0.291f},
                         Case{false, 200, 0, 0, 0.3f}, Case{false, 100, 3, 4, 0.29f}, Case{true, 100, 0, 0, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << c.resettable << " " << c.elapsed_ms << "ms " << c.dx << "," << c.dy);
        resettable = c.resettable;
        handler.value = 0.3f;
        after(1s);
        move(50, 100);
        press();
        step();
        after(std::chrono::milliseconds(c.elapsed_ms));
        // The motion and the release between two frames: a frame sees the
        // drag's motion, the next the release.
        move(50 + c.dx, 100 + c.dy);
        release();
        step();
        const float dragged = 0.3f + 0.01f * (c.dx - c.dy);
        step();
        expect_values(sets(), {dragged, c.expected});
        EXPECT_TRUE(idle());
    }
}

TEST_F(ValueWidget, WheelBurstsBuildOnTheLastValueForHalfASecond) {
    move(50, 100);
    wheel(1);
    EXPECT_EQ(step(), cursor::pointing_hand);
    after(300ms);
    wheel(1);  // the handler still reads 0.5: the burst goes on from 0.6
    step();
    after(500ms);  // exactly 500 ms still belongs to the burst
    wheel(-1);
    step();
    after(100ms);
    step();  // no wheel: the burst stays
    EXPECT_EQ(widget.value_text, "60%");
    expect_values(sets(), {0.6f, 0.7f, 0.6f});

    after(401ms);  // 501 ms since the last step: the burst ends and this amount is dropped
    wheel(1);
    step();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(sets().empty());
    wheel(1);  // a new burst starts from the handler's value
    step();
    expect_values(sets(), {0.6f});

    key(Key::Control, Action::Control, true);
    wheel(-2);
    step();
    expect_values(sets(), {0.58f});
    key(Key::Control, Action::Control, false);

    move(200, 100);  // leaving the zone ends the burst; its wheel amount is dropped
    wheel(1);
    EXPECT_EQ(step(), cursor::arrow);
    EXPECT_TRUE(idle());
    wheel(1);
    step();
    EXPECT_TRUE(sets().empty());

    scrollable = false;
    move(50, 100);
    wheel(1);
    step();
    EXPECT_TRUE(sets().empty());
    EXPECT_TRUE(idle());
}

TEST_F(ValueWidget, PressDuringABurstDragsFromTheBurstsValue) {
    move(50, 100);
    wheel(1);
    step();  // 0.6; the handler still reads 0.5
    press();
    step();
    move(60, 100);
    step();
    expect_values(sets(), {0.6f, 0.7f});
}

TEST_F(ValueWidget, ZonesOfTheLayouts) {
    struct Case {
        ValueLayout layout;
        float mx, my;
        bool inside;
    };
    // Widget at x = 40, y = 100, width 100.
    for (const Case c : {
             Case{ValueLayout::Text, 40, 80, true}, Case{ValueLayout::Text, 139.9f, 119.9f, true},
             Case{ValueLayout::Text, 39.9f, 100, false}, Case{ValueLayout::Text, 140, 100, false},
             Case{ValueLayout::Text, 50, 120, false}, Case{ValueLayout::Text, 50, 79.9f, false},
             Case{ValueLayout::Framed, -10, 90, true}, Case{ValueLayout::Framed, 89.9f, 109.9f, true},
             Case{ValueLayout::Framed, 90, 100, false}, Case{ValueLayout::Framed, 40, 110, false},
             Case{ValueLayout::Framed, -10.1f, 100, false},
             Case{ValueLayout::Row, 35, 90, true}, Case{ValueLayout::Row, 139.9f, 109.9f, true},
             Case{ValueLayout::Row, 34.9f, 100, false}, Case{ValueLayout::Row, 50, 110, false},
             Case{ValueLayout::Row, 50, 89.9f, false}}) {
        EXPECT_EQ(value_zone(c.layout, 40, 100, 100, c.mx, c.my), c.inside)
            << static_cast<int>(c.layout) << " at " << c.mx << "," << c.my;
    }

    // Inside the zone but with the cursor gone from the window: not hovered.
    move(50, 100);
    leave();
    wheel(1);
    EXPECT_EQ(step(), cursor::arrow);
    EXPECT_TRUE(sets().empty());
    EXPECT_EQ(widget.hover, 0.0f);
}

TEST_F(ValueWidget, HoverEasesAndTheCursorFollowsTheLayout) {
    move(50, 100);
    EXPECT_EQ(step(), cursor::pointing_hand);
    EXPECT_EQ(widget.hover, 0.5f);
    step();
    EXPECT_EQ(widget.hover, 0.75f);
    move(200, 200);
    EXPECT_EQ(step(), cursor::arrow);
    EXPECT_EQ(widget.hover, 0.375f);

    layout = ValueLayout::Row;
    widget.release();
    move(36, 100);
    EXPECT_EQ(step(), cursor::pointing_hand);
    EXPECT_EQ(widget.hover, 0.5f);

    layout = ValueLayout::Framed;  // centred on x
    widget.release();
    move(0, 100);
    EXPECT_EQ(step(), cursor::resize_vertical);
    EXPECT_FLOAT_EQ(widget.hover, 0.7f);
    step();
    EXPECT_FLOAT_EQ(widget.hover, 0.91f);

    // Dragging keeps the hover target at 1 outside the zone.
    press();
    step();
    move(300, 300);
    EXPECT_EQ(step(), cursor::grabbing);
    EXPECT_GT(widget.hover, 0.91f);
}

TEST_F(ValueWidget, ReleaseDropsAnInterruptedDrag) {
    move(50, 100);
    press();
    step();
    move(60, 100);
    step();
    sets();
    widget.release();  // hidden in this frame
    EXPECT_TRUE(idle());
    EXPECT_EQ(widget.hover, 0.0f);
    move(70, 100);
    step();  // still held, but the drag does not resume
    EXPECT_TRUE(sets().empty());
    EXPECT_TRUE(idle());
}

TEST_F(ValueWidget, MeasurementTouchesNothing) {
    context::MeasureCells cells;
    context::State measure{context::Measure{&cells}};
    context::Scope scope(measure);
    // The mouse reads (0, 0), inside a widget placed there; no flag is active.
    widget.draw({ValueLayout::Text, 0.0f, 0.0f, 100.0f, white, handler, true, true, true});
    EXPECT_TRUE(idle());
    EXPECT_EQ(widget.hover, 0.0f);
    EXPECT_TRUE(handler.sets.empty());
    EXPECT_EQ(widget.value_text, "50%");
}
