/*
 * Table-driven unit tests for the plugin's parameter handlers, built through the ui::handle_*
 * factories over one PlugParams. Each motion case feeds a start value and a drag or wheel delta,
 * coarse or fine, through drag_value or scroll_value and compares the result. Text cases instead
 * ask a handler for its display text and title through get_text and get_title. Plain cases go from
 * plain to normalised with preview_normalized, through the handler, and back with preview_plain,
 * while normalised cases call the handler directly. Each test gets a fresh fixture, and so a fresh
 * PlugParams.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/handlers.h"

using namespace pemrix;
using zorvik::gui::imp::widgets::ParamHandler;

namespace {

// get_text hands its text to the callback as a string_view; the lambda copies it into an owned
// string, so the value returned here outlives the view.
std::string text_of(const ParamHandler& h, float v) {
    return h.get_text(v, [](std::string_view s) { return std::string(s); });
}
// Same copy as in text_of, applied to the handler's title.
std::string title_of(const ParamHandler& h) {
    return h.get_title([](std::string_view s) { return std::string(s); });
}

// Gains of +2, +1 and +0.2 dB.
constexpr float plus_2db = 1.2589254f;
constexpr float plus_1db = 1.1220185f;
constexpr float plus_02db = 1.0232930f;

// p is declared first because members initialise in declaration order, so every handle_* call
// below receives a constructed PlugParams; decltype names each factory's return type without
// spelling it out.
struct HandlerTable : ::testing::Test {
    PlugParams p;
    decltype(ui::handle_filter_type(p)) type = ui::handle_filter_type(p);
    decltype(ui::handle_filter_type_mod(p)) type_mod = ui::handle_filter_type_mod(p);
    decltype(ui::handle_drive(p)) drive = ui::handle_drive(p);
    decltype(ui::handle_drive_mod(p)) drive_mod = ui::handle_drive_mod(p);
    decltype(ui::handle_mod_gain(p)) mod_gain = ui::handle_mod_gain(p);
    decltype(ui::handle_mod_amount(p)) mod_amount = ui::handle_mod_amount(p);
    decltype(ui::handle_attack(p)) attack = ui::handle_attack(p);
    decltype(ui::handle_release(p)) release = ui::handle_release(p);
    decltype(ui::handle_mix(p)) mix = ui::handle_mix(p);
};

// Chooses which handler method a case runs: Drag calls drag_value and Scroll calls scroll_value.
enum class Op { Drag, Scroll };

}  // namespace

// Mappings on the plain value: start at a plain value, expect a plain value.
TEST_F(HandlerTable, PlainMappings) {
    // The case holds references, so the table is only valid while the fixture's handlers and p
    // live, which they do for the whole test.
    struct Case {
        const char* name;
        const ParamHandler& h;
        const framework::FloatParam& param;
        Op op;
        bool fine;
        float from, delta, expected;
    };
    // Besides the wrap, the table expects a zero wheel delta to still snap to a named shape: from
    // 2.25 it lands on 2.0.
    const Case cases[] = {
        // Type: coarse drags land on the nearest named shape, across the wrap.
        {"type", type, p.filter_type, Op::Drag, false, 1.0f, 30.0f, 1.5f},
        {"type", type, p.filter_type, Op::Drag, false, 1.0f, 20.0f, 1.0f},
        {"type", type, p.filter_type, Op::Drag, false, 3.75f, 30.0f, 0.0f},
        {"type", type, p.filter_type, Op::Drag, false, 0.0f, -30.0f, 3.75f},
        {"type", type, p.filter_type, Op::Drag, true, 1.0f, 4.0f, 1.02f},
        {"type", type, p.filter_type, Op::Drag, true, 0.0f, -4.0f, 3.98f},
        // Type wheel: the next named shape in the wheel's direction.
        {"type", type, p.filter_type, Op::Scroll, false, 1.0f, 1.0f, 1.5f},
        {"type", type, p.filter_type, Op::Scroll, false, 1.0f, -1.0f, 0.5f},
        {"type", type, p.filter_type, Op::Scroll, false, 3.75f, 1.0f, 0.0f},
        {"type", type, p.filter_type, Op::Scroll, false, 0.0f, -1.0f, 3.75f},
        {"type", type, p.filter_type, Op::Scroll, false, 2.25f, 0.0f, 2.0f},
        {"type", type, p.filter_type, Op::Scroll, true, 1.0f, 1.0f, 1.1f},
        {"type", type, p.filter_type, Op::Scroll, true, 0.0f, -1.0f, 3.9f},
        {"type mod", type_mod, p.filter_type_mod, Op::Drag, false, 0.0f, 50.0f, 0.5f},
        {"type mod", type_mod, p.filter_type_mod, Op::Drag, true, 0.0f, 50.0f, 0.25f},
        {"type mod", type_mod, p.filter_type_mod, Op::Drag, false, 3.9f, 100.0f, 4.0f},
        {"type mod", type_mod, p.filter_type_mod, Op::Scroll, false, 1.0f, -1.0f, 0.9f},
        {"type mod", type_mod, p.filter_type_mod, Op::Scroll, true, 1.0f, 2.0f, 1.1f},
        // Drive: 0.2 dB per unit (fine 0.05), 2 dB per wheel step (fine 1).
        {"drive", drive, p.drive, Op::Drag, false, 1.0f, 10.0f, plus_2db},
        {"drive", drive, p.drive, Op::Drag, true, 1.0f, 20.0f, plus_1db},
        {"drive", drive, p.drive, Op::Drag, false, 1.0f, -1000.0f, 0.015848929f},
        {"drive", drive, p.drive, Op::Scroll, false, 1.0f, 1.0f, plus_2db},
        {"drive", drive, p.drive, Op::Scroll, true, 1.0f, 1.0f, plus_1db},
        {"drive mod", drive_mod, p.drive_mod, Op::Drag, false, 0.0f, 10.0f, 2.0f},
        {"drive mod", drive_mod, p.drive_mod, Op::Drag, true, 0.0f, 10.0f, 0.5f},
        {"drive mod", drive_mod, p.drive_mod, Op::Scroll, false, 0.0f, -1.0f, -2.0f},
        {"drive mod", drive_mod, p.drive_mod, Op::Scroll, true, 0.0f, -1.0f, -1.0f},
        // Modulator gain: 0.2 dB per unit (fine 0.02), 1 dB per step (fine 1/8).
        {"gain", mod_gain, p.mod_amount, Op::Drag, false, 1.0f, 10.0f, plus_2db},
        {"gain", mod_gain, p.mod_amount, Op::Drag, true, 1.0f, 10.0f, plus_02db},
        {"gain", mod_gain, p.mod_amount, Op::Scroll, false, 1.0f, 1.0f, plus_1db},
        {"gain", mod_gain, p.mod_amount, Op::Scroll, true, 1.0f, 8.0f, plus_1db},
        // At silence a multiplying control starts from -60 dB upwards, and stays down.
        {"gain", mod_gain, p.mod_amount, Op::Drag, false, 0.0f, 10.0f, 0.001f * plus_2db},
        {"gain", mod_gain, p.mod_amount, Op::Scroll, false, 0.0f, 1.0f, 0.001f * plus_1db},
        {"gain", mod_gain, p.mod_amount, Op::Drag, false, 0.0f, -10.0f, 0.0f},
        // Modulator amount: linear, the wheel snapped to its step.
        {"amt", mod_amount, p.mod_amount, Op::Drag, false, 0.5f, 10.0f, 0.55f},
        {"amt", mod_amount, p.mod_amount, Op::Drag, true, 0.5f, 10.0f, 0.51f},
        {"amt", mod_amount, p.mod_amount, Op::Scroll, false, 0.456f, 1.0f, 0.5f},
        {"amt", mod_amount, p.mod_amount, Op::Scroll, true, 0.456f, 1.0f, 0.47f},
        {"amt", mod_amount, p.mod_amount, Op::Scroll, false, 0.0f, -1.0f, 0.0f},
    };
    // Worked example from the drive rows: a coarse drag of 10 units at 0.2 dB each from 1.0 gives
    // +2 dB, which is plus_2db. A fine drag of 20 units at 0.05 dB gives plus_1db.
    for (const Case& c : cases) {
        // from is a plain value, but the handlers work on normalised values, so it is converted
        // before the call and the result is converted back after it.
        const float v = c.param.preview_normalized(c.from);
        const float r = c.op == Op::Drag ? c.h.drag_value(c.fine, v, c.delta) : c.h.scroll_value(c.fine, v, c.delta);
        const float got = c.param.preview_plain(r);
        // The tolerance is relative above magnitude 1 and absolute below it: for plus_2db it is
        // about 1.26e-4, and for 0.5 it is 1e-4. The streamed text names the failing case.
        EXPECT_NEAR(got, c.expected, 1e-4f * std::fmax(1.0f, std::fabs(c.expected)))
            << c.name << (c.op == Op::Drag ? " drag" : " wheel") << (c.fine ? " fine" : "") << " from " << c.from
            << " by " << c.delta;
    }
}

// Mappings on the normalised value, unclamped (set_value clamps).
TEST_F(HandlerTable, NormalizedMappings) {
    struct Case {
        const char* name;
        const ParamHandler& h;
        Op op;
        bool fine;
        float from, delta, expected;
    };
    // Results may leave [0, 1]. Release dragged +10 from 1.0 expects 1.02, and wheeled -1 from 0.0
    // expects -0.01, because nothing clamps here.
    const Case cases[] = {
        {"atk", attack, Op::Drag, false, 0.5f, 10.0f, 0.52f},   {"atk", attack, Op::Drag, true, 0.5f, 10.0f, 0.502f},
        {"atk", attack, Op::Scroll, false, 0.5f, 1.0f, 0.51f},  {"atk", attack, Op::Scroll, true, 0.5f, 1.0f, 0.501f},
        {"rel", release, Op::Drag, false, 1.0f, 10.0f, 1.02f},  {"rel", release, Op::Scroll, false, 0.0f, -1.0f, -0.01f},
        {"mix", mix, Op::Drag, false, 0.5f, 10.0f, 0.55f},      {"mix", mix, Op::Drag, true, 0.5f, 10.0f, 0.51f},
        {"mix", mix, Op::Scroll, false, 0.5f, 1.0f, 0.55f},     {"mix", mix, Op::Scroll, true, 0.5f, 1.0f, 0.51f},
    };
    for (const Case& c : cases) {
        // from is passed straight through because it is already normalised. Attack, for example,
        // moves 0.002 per coarse drag unit (10 units take 0.5 to 0.52) and a tenth of that when
        // fine.
        const float r =
            c.op == Op::Drag ? c.h.drag_value(c.fine, c.from, c.delta) : c.h.scroll_value(c.fine, c.from, c.delta);
        // A fixed 1e-6 tolerance is enough because every expected value lies near [0, 1].
        EXPECT_NEAR(r, c.expected, 1e-6f) << c.name << (c.op == Op::Drag ? " drag" : " wheel") << (c.fine ? " fine" : "");
    }
}

TEST_F(HandlerTable, TextsAndTitles) {
    // This lets text cases be written in plain units: get_text expects a normalised value, so each
    // plain value goes through the parameter's preview_normalized.
    const auto n = [](const framework::Param& param, float plain) { return param.preview_normalized(plain); };
    struct Case {
        const ParamHandler& h;
        float v;
        const char* text;
        const char* title;
    };
    // These handlers are used only for the text checks; they are declared before cases, whose
    // references must not outlive them.
    const auto mod_type = ui::handle_mod_type(p);
    const auto channel = ui::handle_channel(p);
    const auto quality = ui::handle_quality(p);
    const auto distortion = ui::handle_distortion(p);
    const auto safety = ui::handle_safety(p);
    // Rows given as bare numbers are already normalised, such as 0.0f and 1.0f for the two ends of
    // a range.
    const Case cases[] = {
        {drive, n(p.drive, 1.0f), "0db", "drive"},
        {drive, n(p.drive, 2.0f), "6db", "drive"},
        {drive, 0.0f, "-36db", "drive"},
        {drive_mod, n(p.drive_mod, -2.5f), "-3db", "drive mod"},
        {drive_mod, n(p.drive_mod, 0.4f), "0db", "drive mod"},
        {mod_amount, n(p.mod_amount, 0.456f), "46%", "amt"},
        {mod_amount, 0.0f, "0%", "amt"},
        {mod_gain, n(p.mod_amount, 1.0f), "0.0 db", "gain"},
        {type, n(p.filter_type, 1.5f), "hpbp", "type"},
        {type_mod, n(p.filter_type_mod, 0.5f), "0.50", "type mod"},
        {attack, n(p.mod_attack, 10.0f), "10.0 ms", "atk"},
        {release, n(p.mod_release, 100.0f), "100.0 ms", "rel"},
        {mix, 1.0f, "100%", "mix"},
        {mod_type, 0.0f, "sine", "mod"},
        {mod_type, 4.0f / 6.0f, "env", "mod"},
        {mod_type, 5.0f / 6.0f, "env side", "mod"},
        {mod_type, 1.0f, "audio", "mod"},
        {channel, 0.0f, "stereo", "channel"},
        {channel, 0.75f, "mid", "channel"},
        {quality, 1.0f, "x16", "quality"},
        {quality, 1.0f / 3.0f, "x4", "quality"},
        {distortion, 1.0f, "fold", "mode"},
        {safety, 1.0f, "on", "limiter"},
        {safety, 0.0f, "off", "limiter"},
    };
    for (const Case& c : cases) {
        // get_title takes no value, so the title is checked once per row alongside the text; the
        // title is also streamed to identify a failing row.
        EXPECT_EQ(text_of(c.h, c.v), c.text) << c.title << " at " << c.v;
        EXPECT_EQ(title_of(c.h), c.title);
    }
    // The text floor of the drive: 1e-5 and below read -100 dB.
    EXPECT_EQ(ui::mapping::drive_text(0.0f).view(), "-100db");
}
