#include <gtest/gtest.h>

#include <cmath>

#include "zorvik/gui/context.h"

using namespace zorvik::gui;
using namespace std::chrono_literals;
namespace ctx = zorvik::gui::context;

namespace {

struct LiveFrame {
    EditorState state = EditorState::create();
    Engine engine{nullptr, state};
    ctx::State live{ctx::Live{&engine, nullptr}};

    EventStatus send(const Event& e) { return engine.do_event(e); }
    // Runs f inside a frame, as the editor host does.
    template <class F>
    void frame(F&& f) {
        ctx::Scope scope(live);
        f();
    }
};

const Clock::time_point t0{};

}  // namespace

TEST(Context, LiveAccessorsConvertWindowUnits) {
    LiveFrame w;
    w.engine.window_size = {920.0f, 940.0f};
    w.engine.user_scale = 2.0f;
    w.send(event::CursorMoved{300.0f, 100.0f, {}});
    w.frame([] {
        EXPECT_EQ(ctx::mouse_x(), 150.0f);
        EXPECT_EQ(ctx::mouse_y(), 50.0f);
        EXPECT_EQ(ctx::width(), 460.0f);
        EXPECT_EQ(ctx::height(), 470.0f);
        EXPECT_EQ(ctx::scale(), 2.0f);
        EXPECT_EQ(ctx::user_scale(), 2.0f);
    });

    // Under a host scale the window (and the mouse within it) are larger by
    // that scale: the window's far corner is still the canvas's far corner.
    w.engine.host_scale = 2.0f;
    w.engine.user_scale = 1.5f;
    w.engine.window_size = {1380.0f, 1410.0f};
    w.send(event::CursorMoved{1380.0f, 1410.0f, {}});
    w.frame([] {
        EXPECT_EQ(ctx::scale(), 3.0f);
        EXPECT_EQ(ctx::width(), 460.0f);
        EXPECT_EQ(ctx::height(), 470.0f);
        EXPECT_EQ(ctx::mouse_x(), ctx::width());
        EXPECT_EQ(ctx::mouse_y(), ctx::height());
        // The drawing primitives see the same frame.
        EXPECT_EQ(draw_target::scale(), 3.0f);
        EXPECT_EQ(draw_target::width(), 460.0f);
        EXPECT_EQ(draw_target::height(), 470.0f);
    });
}

TEST(Context, MeasuringAnswersNeutralValuesAndFillsCells) {
    ctx::MeasureCells cells;
    ctx::State measure{ctx::Measure{&cells}};
    ctx::Scope scope(measure);
    EXPECT_EQ(ctx::scale(), 1.0f);
    EXPECT_EQ(ctx::user_scale(), 1.0f);
    for (float v : {ctx::mouse_x(), ctx::mouse_y(), ctx::mouse_dx(), ctx::mouse_dy(), ctx::scroll_x(), ctx::scroll_y(),
                    ctx::width(), ctx::height()})
        EXPECT_EQ(v, 0.0f);
    const Actions all = Actions::from_bits(~0u);
    EXPECT_FALSE(ctx::active(all));
    EXPECT_FALSE(ctx::pressed(all));
    EXPECT_FALSE(ctx::released(Action::MouseLeft));
    ctx::set_cursor(cursor::grabbing);
    ctx::open_url("https://example.com");  // ignored: no window

    ctx::set_size(460.0f, 470.0f);
    ctx::set_user_scale(1.5f);
    EXPECT_EQ(cells.width, 460.0f);
    EXPECT_EQ(cells.height, 470.0f);
    EXPECT_EQ(cells.scale, 1.5f);
    EXPECT_EQ(ctx::user_scale(), 1.0f);
}

TEST(Context, UserZoomIsClampedOnSet) {
    struct Case {
        float requested, expected;
    };
    for (auto [requested, expected] : {Case{1.5f, 1.5f}, Case{0.0f, 0.5f}, Case{-2.0f, 0.5f}, Case{100.0f, 4.0f},
                                       Case{INFINITY, 1.0f}, Case{-INFINITY, 1.0f}, Case{NAN, 1.0f}}) {
        LiveFrame w;
        w.frame([&] { ctx::set_user_scale(requested); });
        EXPECT_EQ(w.engine.user_scale_pending, expected) << requested;
        EXPECT_EQ(w.engine.user_scale, 1.0f) << "applies only when the frame ends";
        w.engine.end_frame();
        EXPECT_EQ(w.engine.user_scale, expected);

        ctx::MeasureCells cells;
        ctx::State measure{ctx::Measure{&cells}};
        ctx::Scope scope(measure);
        ctx::set_user_scale(requested);
        EXPECT_EQ(cells.scale, expected) << requested;
    }
}

TEST(Context, ScopesNestAndRestore) {
    LiveFrame w;
    ctx::MeasureCells cells;
    ctx::State measure{ctx::Measure{&cells}};
    w.engine.host_scale = 2.0f;
    EXPECT_EQ(ctx::scale(), 1.0f);  // nothing installed
    {
        ctx::Scope live(w.live);
        EXPECT_EQ(ctx::scale(), 2.0f);
        {
            ctx::Scope inner(measure);
            EXPECT_EQ(ctx::scale(), 1.0f);
        }
        EXPECT_EQ(ctx::scale(), 2.0f);
    }
    EXPECT_EQ(ctx::scale(), 1.0f);
}

TEST(ContextDeathTest, ReenteringTheContextIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LiveFrame w;
    EXPECT_DEATH(w.frame([] { ctx::visit([](ctx::Live&) { return ctx::scale(); }, [](auto&) { return 0.0f; }, [] {
                                  return 0.0f;
                              }); }),
                 "gui context already borrowed");
}

TEST(Engine, EventsSetAndClearFlags) {
    LiveFrame w;
    const Modifiers ctrl_shift = Action::Control | Action::Shift;
    EXPECT_EQ(w.send(event::CursorMoved{10.0f, 20.0f, ctrl_shift}), EventStatus::Handled);
    EXPECT_EQ(w.engine.input, ctrl_shift | Action::Hover | Action::MouseMove);
    w.engine.end_frame();  // a frame saw the motion: a press is taken at once
    // Modifier bits are replaced wholesale by every event that carries them.
    EXPECT_EQ(w.send(event::ButtonPressed{MouseButton::Middle, Actions(Action::CapsLock), t0, {}}), EventStatus::Handled);
    EXPECT_EQ(w.engine.input, Action::CapsLock | Action::Hover | Action::MouseMiddle);

    struct Case {
        MouseButton button;
        Action action;
    };
    for (auto [button, action] : {Case{MouseButton::Left, Action::MouseLeft}, Case{MouseButton::Right, Action::MouseRight},
                                  Case{MouseButton::Back, Action::MouseBack},
                                  Case{MouseButton::Forward, Action::MouseForward}}) {
        w.send(event::ButtonPressed{button, {}, t0 + 10s, {}});
        EXPECT_TRUE(w.engine.input.any_of(action));
        w.engine.end_frame();  // a frame saw the press: its release clears the bit at once
        EXPECT_EQ(w.send(event::ButtonReleased{button, {}, {}}), EventStatus::Handled);
        EXPECT_FALSE(w.engine.input.any_of(action));
    }

    // Another button: only the modifiers change.
    const Actions before = w.engine.input;
    EXPECT_EQ(w.send(event::ButtonPressed{MouseButton::Other, Actions(Action::Alt), t0 + 20s, {}}), EventStatus::Ignored);
    EXPECT_EQ(w.engine.input, Actions(before).remove(modifier_actions).insert(Action::Alt));
    EXPECT_EQ(w.send(event::ButtonReleased{MouseButton::Other, {}, {}}), EventStatus::Ignored);

    EXPECT_EQ(w.send(event::CursorEntered{}), EventStatus::Ignored);
    w.engine.end_frame();  // a frame saw the last release: the pointer may leave
    EXPECT_EQ(w.send(event::CursorLeft{}), EventStatus::Handled);
    EXPECT_FALSE(w.engine.input.any_of(Action::Hover));
    EXPECT_EQ(w.send(event::FocusChanged{true}), EventStatus::Handled);
    EXPECT_TRUE(w.engine.input.any_of(Action::Focus));
    w.send(event::FocusChanged{false});
    EXPECT_FALSE(w.engine.input.any_of(Action::Focus));

    EXPECT_EQ(w.send(event::FilesHovered{}), EventStatus::AcceptDropLink);
    EXPECT_TRUE(w.engine.input.any_of(Action::FileHover));
    EXPECT_EQ(w.send(event::FilesLeft{}), EventStatus::Handled);
    EXPECT_FALSE(w.engine.input.any_of(Action::FileHover));
    w.send(event::FilesHovered{});
    EXPECT_EQ(w.send(event::FilesDropped{}), EventStatus::Handled);
    EXPECT_FALSE(w.engine.input.any_of(Action::FileHover));
    EXPECT_EQ(w.send(event::WillClose{}), EventStatus::Ignored);
}

TEST(Engine, KeyboardOnlyTouchesModifiersAndIsNeverHandled) {
    LiveFrame w;
    w.send(event::ButtonPressed{MouseButton::Left, {}, t0, {}});
    const Actions others = w.engine.input;
    EXPECT_EQ(w.send(event::KeyChanged{Key::Shift, true, Actions(Action::NumLock)}), EventStatus::Ignored);
    EXPECT_EQ(w.engine.input, others | Action::NumLock | Action::Shift);
    EXPECT_EQ(w.send(event::KeyChanged{Key::Shift, false, Action::NumLock | Action::Shift}), EventStatus::Ignored);
    EXPECT_EQ(w.engine.input, others | Action::NumLock);
    EXPECT_EQ(w.send(event::KeyChanged{Key::Other, true, {}}), EventStatus::Ignored);
    EXPECT_EQ(w.engine.input, others);
}

TEST(Engine, DoubleClickNeedsTheSameButtonWithin200Ms) {
    struct Press {
        MouseButton button;
        std::chrono::milliseconds at;
        bool double_click;
    };
    const Press script[] = {
        {MouseButton::Left, 0ms, false},   {MouseButton::Left, 150ms, true},   // pair completed
        {MouseButton::Left, 250ms, false}, {MouseButton::Left, 350ms, true},   // a new pair
        {MouseButton::Left, 1000ms, false}, {MouseButton::Left, 1200ms, false},  // exactly 200 ms: a new start
        {MouseButton::Left, 1399ms, true},
        {MouseButton::Left, 2000ms, false}, {MouseButton::Right, 2050ms, false},  // another button starts over
        {MouseButton::Right, 2100ms, true},
    };
    LiveFrame w;
    for (const Press& p : script) {
        w.send(event::ButtonPressed{p.button, {}, t0 + p.at, {}});
        EXPECT_EQ(w.engine.input.any_of(Action::DoubleClick), p.double_click) << p.at.count();
        w.engine.end_frame();  // a frame sees the press, the next the release
        w.send(event::ButtonReleased{p.button, {}, {}});
        w.engine.end_frame();
    }
}

// Two presses 100 ms apart of one button: a double click only when the second
// lands within 4 window units per axis of the first, times the host scale.
TEST(Engine, DoubleClickNeedsTheSecondPressNearTheFirst) {
    struct Case {
        float dx, dy, host_scale;
        bool double_click;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, true},  {4.0f, -4.0f, 1.0f, true}, {-4.5f, 0.0f, 1.0f, false},
        {0.0f, 5.0f, 1.0f, false}, {8.0f, 8.0f, 2.0f, true},  {0.0f, -9.0f, 2.0f, false},
        {-80.0f, 0.0f, 1.0f, false},  // "mod" then "extra"
    };
    for (const Case& c : cases) {
        LiveFrame w;
        w.engine.host_scale = c.host_scale;
        const event::Point first{127.0f, 445.0f}, second{first.x + c.dx, first.y + c.dy};
        w.send(event::ButtonPressed{MouseButton::Left, {}, t0, first});
        w.engine.end_frame();
        w.send(event::ButtonReleased{MouseButton::Left, {}, first});
        w.engine.end_frame();
        w.send(event::ButtonPressed{MouseButton::Left, {}, t0 + 100ms, second});
        w.frame([&] {
            EXPECT_TRUE(ctx::pressed(Action::MouseLeft));
            EXPECT_EQ(ctx::pressed(Action::DoubleClick), c.double_click) << c.dx << "," << c.dy << " x" << c.host_scale;
        });
    }
}

// What reaches a window for a click under a window manager, and a host's own
// grab: crossings of a grab keep the hover; entries, presses, releases and the
// wheel bring back the pointer's position and whether it is inside (460 x 470).
TEST(Engine, GrabCrossingsKeepHoverAndEventsCarryThePointerBack) {
    using event::Crossing;
    using event::Point;
    struct Step {
        Event event;
        bool hover;
        Vec2 mouse;
    };
    const Step steps[] = {
        {event::CursorMoved{100.0f, 100.0f, {}}, true, {100.0f, 100.0f}},
        {event::CursorLeft{Crossing::Grab}, true, {100.0f, 100.0f}},
        {event::CursorEntered{Crossing::Ungrab, Point{102.0f, 101.0f}}, true, {102.0f, 101.0f}},
        {event::CursorLeft{Crossing::Normal}, false, {102.0f, 101.0f}},
        {event::ButtonPressed{MouseButton::Left, {}, t0, Point{50.0f, 60.0f}}, true, {50.0f, 60.0f}},
        // Dragged out and released there: the pointer is gone.
        {event::ButtonReleased{MouseButton::Left, {}, Point{-5.0f, 480.0f}}, false, {-5.0f, 480.0f}},
        {event::CursorLeft{Crossing::Ungrab}, false, {-5.0f, 480.0f}},
        {event::CursorEntered{Crossing::Normal, Point{459.0f, 0.0f}}, true, {459.0f, 0.0f}},
        {event::CursorLeft{Crossing::Normal}, false, {459.0f, 0.0f}},
        {event::Wheel{event::Wheel::Unit::Lines, 0.0f, 1.0f, {}, Point{200.0f, 300.0f}}, true, {200.0f, 300.0f}},
        // A grab starting elsewhere says nothing of where the pointer is.
        {event::CursorEntered{Crossing::Grab, Point{1.0f, 1.0f}}, true, {200.0f, 300.0f}},
    };
    LiveFrame w;
    w.engine.window_size = {460.0f, 470.0f};
    int n = 0;
    for (const Step& s : steps) {
        w.send(s.event);
        EXPECT_EQ(w.engine.input.any_of(Action::Hover), s.hover) << "step " << n;
        EXPECT_EQ(w.engine.mouse, s.mouse) << "step " << n;
        w.engine.end_frame();
        ++n;
    }
}

// Input is sampled once per frame: a click between two frames shows as a
// press in the next frame and a release in the one after, each click once;
// a release and a new press of a held button are both seen, in order.
TEST(Engine, ButtonChangesBetweenFramesAreEachSeenOnce) {
    struct Seen {
        bool pressed, released, double_click;
    };
    const auto run = [](LiveFrame& w, int frames) {
        std::vector<Seen> out;
        for (int i = 0; i < frames; ++i) {
            w.frame([&] {
                out.push_back({ctx::pressed(Action::MouseLeft), ctx::released(Action::MouseLeft),
                               ctx::pressed(Action::DoubleClick)});
            });
            w.engine.end_frame();
        }
        return out;
    };
    const auto press = [](LiveFrame& w, std::chrono::milliseconds at) {
        w.send(event::ButtonPressed{MouseButton::Left, {}, t0 + at, event::Point{10.0f, 10.0f}});
    };
    const auto release = [](LiveFrame& w) { w.send(event::ButtonReleased{MouseButton::Left, {}, event::Point{10.0f, 10.0f}}); };
    const auto expect = [](const std::vector<Seen>& got, const std::vector<Seen>& want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].pressed, want[i].pressed) << what << " frame " << i;
            EXPECT_EQ(got[i].released, want[i].released) << what << " frame " << i;
            EXPECT_EQ(got[i].double_click, want[i].double_click) << what << " frame " << i;
        }
    };
    {
        LiveFrame w;
        press(w, 0ms);
        release(w);
        expect(run(w, 3), {{true, false, false}, {false, true, false}, {false, false, false}}, "one quick click");
    }
    {
        LiveFrame w;
        press(w, 0ms);
        run(w, 1);
        release(w);
        press(w, 500ms);
        expect(run(w, 3), {{false, true, false}, {true, false, false}, {false, false, false}}, "release and press");
    }
    {
        LiveFrame w;  // a quick double click inside one frame: two clicks, the second a double click
        press(w, 0ms);
        release(w);
        press(w, 30ms);
        release(w);
        expect(run(w, 5),
               {{true, false, false}, {false, true, false}, {true, false, true}, {false, true, false},
                {false, false, false}},
               "double click");
    }
    {
        LiveFrame w;  // more changes than are kept: the button still ends up as it is
        for (int i = 0; i < int(Engine::pending_max); ++i) {
            press(w, std::chrono::milliseconds(1000 * i));
            release(w);
        }
        run(w, 2 * int(Engine::pending_max) + 2);
        EXPECT_FALSE(w.engine.input.any_of(Action::MouseLeft));
        EXPECT_EQ(w.engine.pending_count, 0u);
    }
}

TEST(Engine, WheelAccumulatesPerFrame) {
    LiveFrame w;
    using Unit = event::Wheel::Unit;
    w.send(event::Wheel{Unit::Lines, 0.25f, 1.5f, Actions(Action::Control), {}});
    w.send(event::Wheel{Unit::Lines, 0.0f, 1.5f, {}, {}});
    EXPECT_EQ(w.engine.scroll, (Vec2{0.25f, 3.0f}));
    EXPECT_FALSE(w.engine.input.any_of(Action::Control));
    w.engine.end_frame();
    w.frame([] { EXPECT_EQ(ctx::scroll_y(), 0.0f); });

    // Pixel deltas: one step per axis and event, the same threshold both ways.
    struct Case {
        float pixels, step;
    };
    for (auto [pixels, step] : {Case{0.5f, 0.0f}, Case{-0.5f, 0.0f}, Case{1.0f, 0.0f}, Case{-1.0f, 0.0f},
                                Case{1.5f, 1.0f}, Case{-1.5f, -1.0f}, Case{120.0f, 1.0f}, Case{-120.0f, -1.0f},
                                Case{NAN, 0.0f}}) {
        w.send(event::Wheel{Unit::Pixels, pixels, pixels, {}, {}});
        w.frame([&] {
            EXPECT_EQ(ctx::scroll_x(), step) << pixels;
            EXPECT_EQ(ctx::scroll_y(), step) << pixels;
        });
        w.engine.end_frame();
    }
}

TEST(Engine, FrameEndRollsInputState) {
    LiveFrame w;
    w.send(event::CursorMoved{10.0f, 10.0f, {}});
    w.engine.end_frame();
    w.send(event::CursorMoved{16.0f, 4.0f, {}});
    w.send(event::Wheel{event::Wheel::Unit::Lines, 0.0f, 1.0f, {}, {}});
    // After a motion the presses wait for the next frame; the second, on a
    // held button, only completes the double click.
    w.send(event::ButtonPressed{MouseButton::Left, {}, t0, {}});
    w.send(event::ButtonPressed{MouseButton::Left, {}, t0 + 10ms, {}});
    w.engine.user_scale = 2.0f;
    w.frame([] {
        EXPECT_EQ(ctx::mouse_dx(), 3.0f);
        EXPECT_EQ(ctx::mouse_dy(), -3.0f);
        EXPECT_EQ(ctx::scroll_y(), 1.0f);
        EXPECT_FALSE(ctx::active(Action::MouseLeft));
        ctx::set_cursor(cursor::pointing_hand);
        ctx::set_user_scale(1.0f);
    });
    EXPECT_EQ(w.engine.cursor_requested, cursor::pointing_hand);
    w.engine.end_frame();
    EXPECT_EQ(w.engine.user_scale, 1.0f);
    EXPECT_EQ(w.engine.cursor_requested, cursor::arrow);
    EXPECT_EQ(w.engine.scroll, Vec2{});
    EXPECT_EQ(w.engine.input_prev, Action::Hover | Action::MouseMove);
    EXPECT_EQ(w.engine.input, Action::Hover | Action::MouseLeft | Action::DoubleClick);
    w.frame([] {
        EXPECT_EQ(ctx::mouse_dx(), 0.0f);
        EXPECT_TRUE(ctx::pressed(Action::MouseLeft));
        EXPECT_TRUE(ctx::pressed(Action::DoubleClick));
        EXPECT_TRUE(ctx::active(Action::MouseRight | Action::MouseLeft));
        EXPECT_TRUE(ctx::pressed(Action::MouseRight | Action::MouseLeft));
        EXPECT_FALSE(ctx::pressed(Action::MouseLeft | Action::Hover)) << "hover was already held";
    });
    w.engine.end_frame();
    EXPECT_EQ(w.engine.input, Action::Hover | Action::MouseLeft);
    w.frame([] {
        EXPECT_TRUE(ctx::active(Action::MouseLeft));
        EXPECT_FALSE(ctx::pressed(Action::MouseLeft));
    });
    w.send(event::ButtonReleased{MouseButton::Left, {}, {}});
    w.frame([] { EXPECT_TRUE(ctx::released(Action::MouseLeft)); });
    w.engine.end_frame();
    w.frame([] { EXPECT_FALSE(ctx::released(Action::MouseLeft)); });
}

// Events that came between two frames are taken in order, each frame up to
// the first that would hide a change it has taken: a quick drag's press is
// seen where it happened, its motions with the button down, then its
// release, then the wheel, a press of another button, and the pointer
// leaving for elsewhere. Motions in a row are seen as one.
TEST(Engine, FramesTakeWaitingInputInTheOrderItCame) {
    using event::Point;
    using Unit = event::Wheel::Unit;
    LiveFrame w;
    w.engine.window_size = {460.0f, 470.0f};
    const Event script[] = {
        event::CursorMoved{10.0f, 10.0f, {}},
        event::ButtonPressed{MouseButton::Left, {}, t0, Point{10.0f, 10.0f}},
        event::CursorMoved{15.0f, 10.0f, {}},
        event::CursorMoved{20.0f, 10.0f, {}},
        event::KeyChanged{Key::Control, true, Actions(Action::Control)},
        event::ButtonReleased{MouseButton::Left, Actions(Action::Control), Point{20.0f, 10.0f}},
        event::Wheel{Unit::Lines, 0.0f, 1.0f, {}, Point{20.0f, 10.0f}},
        event::Wheel{Unit::Lines, 0.0f, 1.0f, {}, Point{20.0f, 10.0f}},
        event::ButtonPressed{MouseButton::Right, {}, t0 + 1s, Point{20.0f, 10.0f}},
        event::CursorMoved{40.0f, 40.0f, {}},
        event::CursorLeft{event::Crossing::Normal},
    };
    for (const Event& e : script) w.send(e);

    struct Seen {
        Vec2 mouse;
        bool left_pressed, left_down, left_released, control;
        float scroll;
        bool right_pressed, hover;
    };
    const Seen want[] = {
        {{10, 10}, true, true, false, false, 0.0f, false, true},   // the press, where it happened
        {{20, 10}, false, true, false, true, 0.0f, false, true},   // both motions with the button down
        {{20, 10}, false, false, true, true, 0.0f, false, true},   // the release
        {{20, 10}, false, false, false, false, 2.0f, false, true}, // the wheel, both steps
        {{20, 10}, false, false, false, false, 0.0f, true, true},  // the other button
        {{40, 40}, false, false, false, false, 0.0f, false, false},
        {{40, 40}, false, false, false, false, 0.0f, false, false},
    };
    int n = 0;
    for (const Seen& expected : want) {
        Seen got{};
        w.frame([&] {
            got = {{ctx::mouse_x(), ctx::mouse_y()}, ctx::pressed(Action::MouseLeft), ctx::active(Action::MouseLeft),
                   ctx::released(Action::MouseLeft), ctx::active(Action::Control), ctx::scroll_y(),
                   ctx::pressed(Action::MouseRight), ctx::active(Action::Hover)};
        });
        w.engine.end_frame();
        EXPECT_EQ(got.mouse, expected.mouse) << "frame " << n;
        EXPECT_EQ(got.left_pressed, expected.left_pressed) << "frame " << n;
        EXPECT_EQ(got.left_down, expected.left_down) << "frame " << n;
        EXPECT_EQ(got.left_released, expected.left_released) << "frame " << n;
        EXPECT_EQ(got.control, expected.control) << "frame " << n;
        EXPECT_EQ(got.scroll, expected.scroll) << "frame " << n;
        EXPECT_EQ(got.right_pressed, expected.right_pressed) << "frame " << n;
        EXPECT_EQ(got.hover, expected.hover) << "frame " << n;
        ++n;
    }
    EXPECT_EQ(w.engine.pending_count, 0u);
}

// More waiting input than the queue holds: its motions merge first, so every
// click between them is still seen once, and the pointer ends where it went.
TEST(Engine, AFullQueueMergesItsMotionsFirst) {
    LiveFrame w;
    w.engine.window_size = {460.0f, 470.0f};
    constexpr int kClicks = 30;  // 90 events, 60 of them button changes
    for (int i = 0; i < kClicks; ++i) {
        const float x = float(10 + i);
        w.send(event::CursorMoved{x, 10.0f, {}});
        w.send(event::ButtonPressed{MouseButton::Left, {}, t0 + std::chrono::seconds(i), event::Point{x, 10.0f}});
        w.send(event::ButtonReleased{MouseButton::Left, {}, event::Point{x, 10.0f}});
    }
    EXPECT_LE(w.engine.pending_count, Engine::pending_max);
    int presses = 0, releases = 0;
    for (int frame = 0; frame < 4 * kClicks && w.engine.pending_count > 0; ++frame) {
        w.frame([&] {
            presses += ctx::pressed(Action::MouseLeft);
            releases += ctx::released(Action::MouseLeft);
        });
        w.engine.end_frame();
    }
    w.frame([&] { releases += ctx::released(Action::MouseLeft); });
    EXPECT_EQ(presses, kClicks);
    EXPECT_EQ(releases, kClicks);
    EXPECT_EQ(w.engine.mouse, (Vec2{float(10 + kClicks - 1), 10.0f}));
    EXPECT_FALSE(w.engine.input.any_of(Action::MouseLeft));
}

TEST(Engine, ResizeEventOffersTheWindowScaleUnlessTheHostSetOne) {
    LiveFrame w;
    EXPECT_EQ(w.send(event::Resized{800.0f, 600.0f, 1.5f}), EventStatus::Handled);
    EXPECT_EQ(w.state.scale(), 1.5f);
    EXPECT_EQ(w.engine.window_size, (Vec2{500.0f, 500.0f})) << "the size in the event is not used";
    w.state.set_host_scale(2.0f);
    w.send(event::Resized{800.0f, 600.0f, 1.0f});
    EXPECT_EQ(w.state.scale(), 2.0f);
}

TEST(Engine, TargetWindowSize) {
    LiveFrame w;
    w.engine.requested_size = {460.0f, 470.0f};
    w.engine.user_scale_pending = 1.5f;
    w.engine.host_scale = 2.0f;
    EXPECT_EQ(w.engine.target_window_size(), (Vec2{1380.0f, 1410.0f}));
    w.engine.requested_size = {0.0f, NAN};
    EXPECT_EQ(w.engine.target_window_size(), (Vec2{1.0f, 1.0f}));
}
