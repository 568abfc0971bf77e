#pragma once
// Scripted input frames for widget tests: window events folded into an
// engine, a clock the test moves by hand, and frames run as the editor host
// runs them (the context installed, then the frame's end).
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "fake_host.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/imp/widgets/handler.h"

namespace widget_test {

using namespace zorvik::gui;
using namespace std::chrono_literals;

struct Frames {
    static inline Clock::time_point now{};  // the engine's clock

    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    Engine engine{host, EditorState::create()};
    context::State live;
    Modifiers mods;  // modifiers every event carries

    explicit Frames(tessaline::opengl::OpenGl* renderer = nullptr) : live(context::Live{&engine, renderer}) {
        now = Clock::time_point{} + 1h;
        engine.clock = [] { return now; };
        engine.window_size = {400.0f, 400.0f};
    }

    void after(Clock::duration d) { now += d; }
    void move(float x, float y) { engine.do_event(event::CursorMoved{x, y, mods}); }
    void leave() { engine.do_event(event::CursorLeft{}); }
    void press(MouseButton b = MouseButton::Left) { engine.do_event(event::ButtonPressed{b, mods, now, {}}); }
    void release(MouseButton b = MouseButton::Left) { engine.do_event(event::ButtonReleased{b, mods, {}}); }
    void wheel(float lines) { engine.do_event(event::Wheel{event::Wheel::Unit::Lines, 0.0f, lines, mods, {}}); }
    void key(Key k, Action a, bool down) {
        mods.set(a, down);
        engine.do_event(event::KeyChanged{k, down, mods});
    }

    // One frame: f runs with the context installed; answers the cursor it requested.
    template <class F>
    uint8_t frame(F&& f) {
        uint8_t cursor;
        {
            context::Scope scope(live);
            f();
            cursor = engine.cursor_requested;
        }
        engine.end_frame();
        return cursor;
    }
};

// A handler whose value changes only when the test says so (a host that has
// not yet reported the edits), recording every value the widget sets.
// Drag: 0.01 per unit (fine 0.001); wheel: 0.1 per step (fine 0.01); a click
// steps to 1 - v; the default is 0.25.
struct Recorder final : zorvik::gui::imp::widgets::ParamHandler {
    float value = 0.5f;
    mutable std::vector<float> sets;

    float reset() const override { return 0.25f; }
    void set_value(float v) const override { sets.push_back(v); }
    void write_text(float v, zorvik::gui::imp::widgets::TextSink sink) const override {
        sink(zorvik::gui::imp::util::ShortText().append(zorvik::gui::imp::util::nearest_i32(v * 100.0f)).append("%"));
    }
    void write_title(zorvik::gui::imp::widgets::TextSink sink) const override { sink("drive"); }
    float get_value() const override { return value; }
    std::optional<float> parse_value(std::string_view) const override { return std::nullopt; }
    float drag_value(bool fine, float v, float delta) const override { return v + delta * (fine ? 0.001f : 0.01f); }
    float scroll_value(bool fine, float v, float delta) const override { return v + delta * (fine ? 0.01f : 0.1f); }
    float next_value(float v) const override { return 1.0f - v; }
};

}  // namespace widget_test
