// The product's editor, run in this process off-screen as the editor host runs
// it, allocates nothing in a steady frame: in the default view and with the
// pointer on the curve, the guides shown, the modulation view held, a panel
// open or a context menu open, at zoom 1 and 2. The first frames may grow the
// storage the frames reuse; every frame after them must leave it alone.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "alloc_watch.h"
#include "offscreen_editor.h"
#include "zorvik/gui/event.h"

namespace {

namespace event = zorvik::gui::event;
using zorvik::gui::Action;
using zorvik::gui::Clock;
using zorvik::gui::Event;
using zorvik::gui::Key;
using zorvik::gui::Modifiers;
using zorvik::gui::MouseButton;

// Events in UI units, given at the start of a number of frames.
struct Step {
    std::vector<Event> events;
    int frames = 1;
};

struct Scene {
    const char* name;
    std::vector<Step> steps;
};

// Every event carries the modifiers held, as the window system sends them.
Event at(float x, float y, Modifiers m = {}) { return event::CursorMoved{x, y, m}; }
Event press(MouseButton b, Modifiers m = {}) { return event::ButtonPressed{b, m, Clock::now(), {}}; }
Event release(MouseButton b, Modifiers m = {}) { return event::ButtonReleased{b, m, {}}; }
Event key(Key k, bool down) { return event::KeyChanged{k, down, {}}; }

// The extra button's centre, the curve's middle, the mode widget's value.
constexpr float kExtraX = 47.5f, kExtraY = 445.0f;
constexpr float kCurveX = 240.0f, kCurveY = 240.0f;
constexpr float kModeX = 190.0f, kModeY = 50.0f;

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all{
        {"Default", {}},
        {"PointerOnTheCurve", {{{event::CursorEntered{}, at(kCurveX, kCurveY)}}}},
        // The middle button held over no widget shows the guides and their readouts.
        {"GuidesShown", {{{event::CursorEntered{}, at(300.0f, 200.0f), press(MouseButton::Middle)}}}},
        // Shift held: the modulation panel, the fan of curves and the depth widgets.
        {"ModulationView", {{{event::CursorEntered{}, at(kCurveX, kCurveY), key(Key::Shift, true)}}}},
        // A click on "extra", the pointer then on the curve.
        {"ExtraPanel",
         {{{event::CursorEntered{}, at(kExtraX, kExtraY), press(MouseButton::Left)}, 2},
          {{release(MouseButton::Left)}, 2},
          {{at(kCurveX, kCurveY)}}}},
        // A click on the button with Control held opens the ui panel instead.
        {"UiPanel",
         {{{event::CursorEntered{}, at(kExtraX, kExtraY, Action::Control)}, 2},
          {{press(MouseButton::Left, Action::Control)}, 2},
          {{release(MouseButton::Left, Action::Control)}, 2},
          {{at(kCurveX, kCurveY)}}}},
        // The middle button held on the mode widget keeps its menu open.
        {"MenuOpen", {{{event::CursorEntered{}, at(kModeX, kModeY), press(MouseButton::Middle)}}}},
    };
    return all;
}

struct Case {
    float zoom;
    const Scene* scene;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.scene->name << " at zoom " << c.zoom; }

std::vector<Case> cases() {
    std::vector<Case> out;
    for (float zoom : {1.0f, 2.0f})
        for (const Scene& s : scenes()) out.push_back({zoom, &s});
    return out;
}

class SteadyFrame : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyFrame, AllocatesNothing) {
    const auto [zoom, scene] = GetParam();
    pemrix::offscreen::private_preferences(zoom);
    pemrix::offscreen::OffscreenEditor editor(zoom);
    ASSERT_EQ(editor.error(), "");
    editor.frame();  // the first frame applies the stored zoom
    for (const Step& step : scene->steps) {
        for (Event e : step.events) {
            if (auto* m = std::get_if<event::CursorMoved>(&e)) m->x *= zoom, m->y *= zoom;
            editor.event(e);
        }
        for (int i = 0; i < step.frames; ++i) editor.frame();
    }
    // Past the colour glide and the panels' and hovers' easing.
    for (int i = 0; i < 60; ++i) editor.frame();
    editor.finish();
    for (int i = 0; i < 10; ++i) {
        int allocations = 0;
        {
            const alloc_watch::Watch watch;
            editor.frame();
            allocations = alloc_watch::allocations;
        }
        EXPECT_EQ(allocations, 0) << "steady frame " << i;
    }
    editor.finish();
}

INSTANTIATE_TEST_SUITE_P(Editor, SteadyFrame, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.scene->name) + "AtZoom" +
                                    std::to_string(static_cast<int>(info.param.zoom));
                         });

}  // namespace
