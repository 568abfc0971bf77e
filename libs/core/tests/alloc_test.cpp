// Frames of handler use and gestures allocate nothing: the engine's gesture
// table is sized once and handler chains are plain values.
#include <gtest/gtest.h>

#include "alloc_watch.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/imp/widgets/handler.h"

using namespace zorvik::gui;
using namespace zorvik::gui::imp::widgets;

TEST(FrameAllocations, HandlersAndGesturesAllocateNothing) {
    enum class Mode { A, B, C };
    framework::FloatParam level{"Level", 0.5f, framework::FloatRange::linear(0.0f, 1.0f), {}};
    framework::BoolParam on{"On", false};
    framework::EnumParam<Mode> mode{"Mode", Mode::A, {"A", "B", "C"}};
    Engine engine(nullptr, EditorState::create());
    context::State live{context::Live{&engine, nullptr}};

    alloc_watch::Watch watch;
    for (int frame = 0; frame < 40; ++frame) {
        {
            context::Scope scope(live);
            const auto h = FloatParamHandler(level)
                               .with_title("lvl")
                               .with_drag([&](bool fine, float v, float d) { return v + d * (fine ? 0.1f : 1.0f); })
                               .with_scroll([](bool, float v, float d) { return v + d; });
            const ParamHandler& r = h;
            r.set_value(r.drag_value(false, r.get_value(), 0.01f * static_cast<float>(frame % 3)));
            BoolParamHandler(on).set_value(static_cast<float>(frame % 2));
            const EnumParamHandler e(mode);
            e.set_value(e.scroll_value(false, e.get_value(), 1.0f));
            context::get_param(level);
            context::active(Action::MouseLeft);
        }
        engine.end_frame();
    }
    EXPECT_EQ(alloc_watch::allocations.load(), 0);
}

// A burst of motions between two frames, as a fast device sends them during
// a drag: the queue keeps its fixed size, the frame after the press sees the
// press where it happened and the next one the last position.
TEST(FrameAllocations, ABurstOfMotionsAllocatesNothingAndEndsWhereThePointerWent) {
    Engine engine(nullptr, EditorState::create());
    context::State live{context::Live{&engine, nullptr}};
    const Clock::time_point t0{};
    alloc_watch::Watch watch;
    engine.do_event(event::CursorMoved{5.0f, 5.0f, {}});
    engine.end_frame();
    engine.do_event(event::ButtonPressed{MouseButton::Left, {}, t0, event::Point{5.0f, 5.0f}});
    constexpr int kMotions = 10'000;
    for (int i = 1; i <= kMotions; ++i)
        engine.do_event(event::CursorMoved{5.0f + 0.01f * float(i), 5.0f, {}});
    engine.do_event(event::KeyChanged{Key::Shift, true, Actions(Action::Shift)});
    EXPECT_LE(engine.pending_count, 2u) << "motions in a row wait as one";
    float x0 = 0.0f, x1 = 0.0f;
    bool pressed = false, held = false;
    {
        context::Scope scope(live);
        x0 = context::mouse_x();
        pressed = context::pressed(Action::MouseLeft);
    }
    engine.end_frame();
    {
        context::Scope scope(live);
        x1 = context::mouse_x();
        held = context::active(Action::MouseLeft | Action::Shift);
    }
    engine.end_frame();
    EXPECT_EQ(alloc_watch::allocations.load(), 0);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(x0, 5.0f);
    EXPECT_TRUE(held);
    EXPECT_EQ(x1, 5.0f + 0.01f * float(kMotions));
}
