/*
 * Tests the parameter handlers the widgets use, which speak only normalised 0..1 values: reset,
 * text and title, reading, parsing, sending, dragging, scrolling and the click value, plus the
 * adaptors that replace single operations. The fixture keeps a live context scope installed for
 * the whole test, so set_value reaches the fake host through the engine. sent() drains what was
 * sent and clears the rest of the state so each check sees only its own sends. text_of and
 * title_of turn the callback-style text API into strings.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fake_host.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/imp/widgets/handler.h"

using namespace zorvik::gui;
using namespace zorvik::gui::imp::widgets;
namespace ctx = zorvik::gui::context;
using framework::FloatRange;

namespace {

enum class Mode { One, Two, Three, Four };

struct Handlers : ::testing::Test {
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    Engine engine{host, EditorState::create()};
    ctx::State live{ctx::Live{&engine, nullptr}};
    // The scope is declared after the state it installs and before the parameters, so the context
    // is in place for every handler call in the test body.
    ctx::Scope scope{live};

    framework::FloatParam level{"Level X", 2.0f, FloatRange::linear(0.0f, 8.0f),
                                {.unit = " dB", .to_text = [](float v) { return "Ab-" + std::to_string(int(v)) + " \xc3\x84Z"; }}};
    framework::BoolParam on{"Safety Limiter", true};
    framework::EnumParam<Mode> mode{"Mode", Mode::Two, {"One", "Two", "Three", "Four"}};

    // The normalised values sent to the host since the last call.
    std::vector<float> sent() {
        // Clearing the host's calls and the engine's edits as well as the values keeps later sends
        // from being merged with, or compared against, earlier ones.
        auto v = std::exchange(host->values, {});
        host->calls.clear();
        engine.edits.clear();
        return v;
    }
};

std::string text_of(const ParamHandler& h, float v) {
    // get_text hands the text to a receiver, and this receiver just copies the view into the
    // returned string.
    return h.get_text(v, [](std::string_view s) { return std::string(s); });
}
std::string title_of(const ParamHandler& h) {
    return h.get_title([](std::string_view s) { return std::string(s); });
}

}  // namespace

TEST_F(Handlers, FloatParameter) {
    const FloatParamHandler h(level);
    // Level's default 2.0 in the range 0..8 gives a normalised reset value of 0.25.
    EXPECT_EQ(h.reset(), 0.25f);
    EXPECT_EQ(text_of(h, 0.5f), "ab-4 \xc3\x84z db") << "ASCII letters only are lowered, the unit follows";
    EXPECT_EQ(title_of(h), "level x");
    level.set_plain(4.0f);
    level.set_modulation_offset(0.25f);
    // Plain 4.0 is 0.5 of the range, and adding the 0.25 modulation gives 0.75.
    EXPECT_EQ(h.get_value(), 0.75f);
    EXPECT_EQ(h.parse_value("6"), 0.75f);
    EXPECT_EQ(h.parse_value("six"), std::nullopt);
    h.set_value(0.125f);
    // Sent after clamping, so 2.0 arrives at the host as 1.0.
    h.set_value(2.0f);  // clamped by the range
    EXPECT_EQ(sent(), (std::vector<float>{0.125f, 1.0f}));
    // A coarse drag moves 0.005 per unit, so 0.5 + 10 * 0.005 = 0.55; a fine drag moves 0.001 per
    // unit, giving 0.51.
    EXPECT_FLOAT_EQ(h.drag_value(false, 0.5f, 10.0f), 0.55f);
    EXPECT_FLOAT_EQ(h.drag_value(true, 0.5f, 10.0f), 0.51f);
    // A coarse scroll moves 0.05 per unit, so 0.5 - 0.05 = 0.45; a fine scroll moves 0.01, giving
    // 0.49.
    EXPECT_FLOAT_EQ(h.scroll_value(false, 0.5f, -1.0f), 0.45f);
    EXPECT_FLOAT_EQ(h.scroll_value(true, 0.5f, -1.0f), 0.49f);
    // For a float parameter a click leaves the value where it is.
    EXPECT_EQ(h.next_value(0.3f), 0.3f);
}

TEST_F(Handlers, BooleanParameter) {
    const BoolParamHandler h(on);
    EXPECT_EQ(h.reset(), 1.0f);
    EXPECT_EQ(text_of(h, 1.0f), "on");
    EXPECT_EQ(text_of(h, 0.0f), "off");
    EXPECT_EQ(title_of(h), "safety limiter");
    h.set_value(0.5f);
    h.set_value(0.51f);
    // Values up to 0.5 send off and values above it send on, so 0.5 sends 0 and 0.51 sends 1.
    EXPECT_EQ(sent(), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(h.parse_value("ON"), 1.0f);
    struct Case {
        bool fine;
        float v, delta, drag, scroll;
    };
    // Dragging follows v + delta * 0.05, clamped to 0..1, whether fine or not: 0 + 4 * 0.05 = 0.2.
    // Scrolling gives 1 for any positive delta, even 1e-6, and 0 for zero or negative, whatever
    // the current value.
    for (auto c : {Case{false, 0.0f, 4.0f, 0.2f, 1.0f}, Case{true, 0.0f, 4.0f, 0.2f, 1.0f},
                   Case{false, 0.5f, 100.0f, 1.0f, 1.0f}, Case{false, 1.0f, 0.0f, 1.0f, 0.0f},
                   Case{false, 0.5f, -100.0f, 0.0f, 0.0f}, Case{false, 1.0f, 1e-6f, 1.0f, 1.0f}}) {
        EXPECT_FLOAT_EQ(h.drag_value(c.fine, c.v, c.delta), c.drag) << c.v << " " << c.delta;
        EXPECT_EQ(h.scroll_value(c.fine, c.v, c.delta), c.scroll) << c.v << " " << c.delta;
    }
    EXPECT_EQ(h.next_value(0.0f), 1.0f);
    EXPECT_EQ(h.next_value(1.0f), 0.0f);
}

TEST_F(Handlers, EnumeratedParameter) {
    const EnumParamHandler h(mode);
    const float third = 1.0f / 3.0f;
    // With four variants, index i maps to i / 3, so the default Two gives 1/3.
    EXPECT_EQ(h.reset(), third);
    EXPECT_EQ(text_of(h, 1.0f), "four");
    EXPECT_EQ(title_of(h), "mode");
    EXPECT_EQ(h.parse_value("Three"), 2.0f / 3.0f);
    // 0.6 * 3 = 1.8 rounds to index 2, which is sent as 2/3.
    h.set_value(0.6f);   // nearest index 2
    h.set_value(-1.0f);  // clamped to 0
    EXPECT_EQ(sent(), (std::vector<float>{2.0f / 3.0f, 0.0f}));

    // The drag result is not snapped to a variant: 0.5 + 20 * 0.005 = 0.6. Larger moves clamp to 0
    // and 1.
    EXPECT_FLOAT_EQ(h.drag_value(false, 0.5f, 20.0f), 0.6f);
    EXPECT_EQ(h.drag_value(true, 0.9f, 40.0f), 1.0f);
    EXPECT_EQ(h.drag_value(false, 0.1f, -40.0f), 0.0f);

    // Wheel: one variant per step, stopping at both ends.
    EXPECT_EQ(h.scroll_value(false, third, 1.0f), 2.0f / 3.0f);
    EXPECT_EQ(h.scroll_value(false, third, -0.5f), 0.0f);
    EXPECT_EQ(h.scroll_value(false, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(h.scroll_value(false, 0.0f, 0.0f), 0.0f);
    // A NaN position still gives a variant value, here 1/3.
    EXPECT_EQ(h.scroll_value(false, NAN, 1.0f), third);

    // Click: the next variant, from the last one back to the first.
    mode.set_plain(1.0f);
    EXPECT_EQ(h.next_value(third), 2.0f / 3.0f);
    EXPECT_EQ(h.next_value(2.0f / 3.0f), 1.0f);
    mode.set_plain(3.0f);
    // From the last variant a click wraps around to the first.
    EXPECT_EQ(h.next_value(1.0f), 0.0f);
}

TEST_F(Handlers, AdaptorsReplaceOneOperationEach) {
    // Each with_ call replaces one operation and returns a new handler, so the calls can be
    // chained.
    const auto h = FloatParamHandler(level)
                       .with_title("lvl")
                       .with_text([](float v) {
                           zorvik::gui::imp::util::ShortText t;
                           // 0.25 * 100 truncates to 25, so the text is "25%".
                           return t.append(static_cast<int32_t>(v * 100.0f)).append("%");
                       })
                       .with_scroll([](bool fine, float v, float d) { return v + d * (fine ? 1.0f : 2.0f); })
                       .with_drag([](bool, float v, float d) { return v - d; });
    const ParamHandler& r = h;
    EXPECT_EQ(title_of(r), "lvl");
    EXPECT_EQ(text_of(r, 0.25f), "25%");
    // The replacement scroll doubles the step unless fine: 1 + 1 * 1 = 2 when fine, and 1 + 1 * 2
    // = 3 when coarse.
    EXPECT_EQ(r.scroll_value(true, 1.0f, 1.0f), 2.0f);
    EXPECT_EQ(r.scroll_value(false, 1.0f, 1.0f), 3.0f);
    EXPECT_EQ(r.drag_value(false, 1.0f, 1.0f), 0.0f);
    // Everything else is the parameter's own.
    EXPECT_EQ(r.reset(), 0.25f);
    EXPECT_EQ(r.get_value(), level.modulated_normalized());
    // Parsing still goes through the parameter: 4 in the range 0..8 is 0.5.
    EXPECT_EQ(r.parse_value("4"), 0.5f);
    EXPECT_EQ(r.next_value(0.7f), 0.7f);
    r.set_value(0.5f);
    EXPECT_EQ(sent(), (std::vector<float>{0.5f}));

    // A receiver without a result.
    std::string seen;
    // get_text also accepts a receiver that returns nothing.
    r.get_text(0.5f, [&](std::string_view s) { seen = s; });
    EXPECT_EQ(seen, "50%");
}
