// The curve view's interaction through scripted input frames and a host edit
// context that records every gesture. Expected values come from the axis
// formulas and the four-pole peak |H(1)| = g (1 + q) / (4 − 2q), in double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "curve_reference.h"
#include "ui/curve.h"
#include "ui/curve_view.h"
#include "widget_frames.h"

using namespace pemrix;
using namespace widget_test;

namespace {

constexpr double kScale = 0.75;

using curve_reference::db20;
using curve_reference::freq2pos;
using curve_reference::pos2freq;
double pos2gain(double y) { return curve_reference::pos2gain(y, kScale); }
double gain2pos(double d) { return curve_reference::gain2pos(d, kScale); }
using curve_reference::lp24;
using curve_reference::reso_for;

class CurveFrames : public ::testing::Test {
protected:
    void SetUp() override { f.engine.window_size = {460.0f, 470.0f}; }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            f.frame([&] {
                state.draw({axis, modulation, params, fg, bg, 1.0f, 0.0f, mode, gesture, guides, interactive});
            });
            f.after(16ms);
        }
    }

    // Press at `from`, move to `to` while held, release, and let every gesture end.
    void drag(float x0, float y0, float x1, float y1, MouseButton b = MouseButton::Left) {
        f.move(x0, y0);
        frame(2);
        f.press(b);
        frame(2);
        f.move((x0 + x1) / 2, (y0 + y1) / 2);
        frame(2);
        f.move(x1, y1);
        frame(2);
        f.release(b);
        frame(20);
    }

    // Every normalised value sent for the parameter named `name`, in order.
    std::vector<float> sets(const std::string& name) const {
        std::vector<float> out;
        std::size_t index = 0;
        for (const std::string& call : f.host->calls) {
            if (call.rfind("set ", 0) != 0) continue;
            if (call.substr(4, call.rfind(' ') - 4) == name) out.push_back(f.host->values[index]);
            ++index;
        }
        return out;
    }
    int count(const std::string& call) const { return int(std::count(f.host->calls.begin(), f.host->calls.end(), call)); }

    // The last value sent, as a plain value, and that the edit was one gesture.
    float last_plain(const framework::FloatParam& p) const {
        const std::vector<float> v = sets(std::string(p.name()));
        EXPECT_FALSE(v.empty()) << p.name();
        EXPECT_EQ(count("begin " + std::string(p.name())), 1) << p.name();
        EXPECT_EQ(count("end " + std::string(p.name())), 1) << p.name();
        return v.empty() ? NAN : p.preview_plain(v.back());
    }

    PlugParams params;
    ui::GainAxis axis{float(kScale), float(1.0 / (-115.0 * kScale))};
    zorvik_dsp::heap::Buffer<float> modulation{1024};
    BrushSolid fg{255, 255, 255, 255}, bg{0, 0, 0, 255};
    ui::FilterCurveState state;
    Frames f;
    uint32_t mode = 0;
    bool gesture = false;
    bool guides = false;
    bool interactive = true;
};

// At the defaults (1 kHz, LP24, resonance 0, gain 1) the cutoff handle sits
// at 1 kHz on the curve (-12.04 dB) and the gain handle at the left end
// (the right end lies off the bottom).
constexpr float kCutoffX = 242.4f;
const float kCutoffY = float(gain2pos(db20(0.25)));
const float kGainY = float(gain2pos(db20(lp24(pos2freq(15.0), 1000.0))));

TEST_F(CurveFrames, CutoffDragSetsCutoffAndResonance) {
    drag(kCutoffX, kCutoffY, 300.0f, 200.0f);
    EXPECT_NEAR(last_plain(params.cutoff) / pos2freq(300.0), 1.0, 1e-4);
    EXPECT_NEAR(last_plain(params.resonance), reso_for(pos2gain(200.0), 1.0), 2e-4);
    EXPECT_FALSE(state.freq_drag);
    EXPECT_TRUE(sets("Cutoff Mod").empty());
}

TEST_F(CurveFrames, GainDragPutsTheCurveThroughTheMouse) {
    drag(15.0f, kGainY, 15.0f, 150.0f);
    EXPECT_NEAR(db20(last_plain(params.gain)), pos2gain(150.0) - db20(lp24(pos2freq(15.0), 1000.0)), 2e-3);
    EXPECT_TRUE(sets("Cutoff").empty());
}

// With Shift held, or with the right button, the same drags edit the depths:
// the cutoff depth in octaves from the cutoff to the mouse, the resonance
// depth from the resonance to the mouse's height, the gain depth from the
// curve to the mouse.
TEST_F(CurveFrames, ShiftOrRightButtonDragsEditDepths) {
    for (const bool shift : {true, false}) {
        SCOPED_TRACE(shift ? "shift" : "right button");
        f.host->calls.clear();
        f.host->values.clear();
        f.key(Key::Shift, Action::Shift, shift);
        const MouseButton b = shift ? MouseButton::Left : MouseButton::Right;
        // The frame's gesture: Shift held, or else the right button held.
        const auto drag_with = [&](float x0, float y0, float x1, float y1) {
            gesture = shift;
            f.move(x0, y0);
            frame(2);
            f.press(b);
            gesture = true;
            frame(2);
            f.move(x1, y1);
            frame(2);
            f.release(b);
            gesture = shift;
            frame(20);
        };
        drag_with(kCutoffX, kCutoffY, 300.0f, 200.0f);
        EXPECT_NEAR(last_plain(params.cutoff_mod), std::log2(pos2freq(300.0) / 1000.0), 1e-4);
        EXPECT_NEAR(last_plain(params.resonance_mod), reso_for(pos2gain(200.0), 1.0), 2e-4);
        drag_with(15.0f, kGainY, 15.0f, 150.0f);
        EXPECT_NEAR(last_plain(params.gain_mod), pos2gain(150.0) - db20(lp24(pos2freq(15.0), 1000.0)), 2e-3);
        EXPECT_TRUE(sets("Cutoff").empty());
        EXPECT_TRUE(sets("Gain").empty());
    }
}

// A drag begun with Shift keeps editing depths after Shift is let go, until
// the button is released.
TEST_F(CurveFrames, DragBegunInModulationModeStaysThere) {
    f.key(Key::Shift, Action::Shift, true);
    gesture = true;
    f.move(kCutoffX, kCutoffY);
    frame(2);
    f.press();
    frame(2);
    f.key(Key::Shift, Action::Shift, false);
    gesture = false;
    f.move(300.0f, 200.0f);
    frame(2);
    EXPECT_TRUE(state.mod_mode());
    f.release();
    frame(20);
    EXPECT_FALSE(state.mod_mode());
    EXPECT_NEAR(last_plain(params.cutoff_mod), std::log2(pos2freq(300.0) / 1000.0), 1e-4);
    EXPECT_TRUE(sets("Cutoff").empty());
}

// The wheel over the cutoff handle: vertically the resonance (the peak
// 1.5 units up), horizontally the cutoff (3 units), exchanged with Alt.
TEST_F(CurveFrames, WheelOnTheCutoffHandle) {
    f.move(kCutoffX, kCutoffY);
    frame(2);
    f.wheel(2.0f);
    frame(20);
    EXPECT_NEAR(last_plain(params.resonance), reso_for(pos2gain(double(kCutoffY) - 3.0), 1.0), 2e-4);
    EXPECT_TRUE(sets("Cutoff").empty());

    f.key(Key::Alt, Action::Alt, true);
    f.wheel(1.0f);
    frame(20);
    EXPECT_NEAR(last_plain(params.cutoff) / pos2freq(freq2pos(1000.0) + 3.0), 1.0, 1e-4);
}

// A double click on the gain handle sets the gain that makes the curve read
// 0 dB there; with Shift it clears the gain depth.
TEST_F(CurveFrames, DoubleClickResetsGain) {
    f.move(15.0f, kGainY);
    frame(2);
    f.press();
    frame(2);
    f.release();
    frame(2);
    f.press();
    frame(2);
    f.release();
    frame(20);
    const std::vector<float> v = sets("Gain");
    ASSERT_FALSE(v.empty());
    EXPECT_NEAR(db20(params.gain.preview_plain(v.back())), -db20(lp24(pos2freq(15.0), 1000.0)), 2e-3);
}

// No edit starts where it must not: in the lower-left corner while the
// modulation panel is held open by Shift (even when the frame's code says no
// panel), and anywhere while a context menu is open. The same press in the
// corner without Shift edits the gain.
TEST_F(CurveFrames, BlockedCornerAndMenuStopEdits) {
    struct Case {
        const char* name;
        bool gesture;
        uint32_t mode;
        bool interactive;
        float x, y;
        bool edits;
    };
    const Case cases[] = {
        {"corner, no panel", false, 0, true, 30.0f, 400.0f, true},
        {"corner, shift", true, 0, true, 30.0f, 400.0f, false},
        {"corner, mod panel", false, 4, true, 30.0f, 400.0f, false},
        {"corner, limiter row", false, 1, true, 30.0f, 400.0f, false},
        {"above limiter row", false, 1, true, 30.0f, 395.0f, true},
        {"menu open", false, 0, false, kCutoffX, kCutoffY, false},
    };
    for (const Case& c : cases) {
        f.host->calls.clear();
        f.host->values.clear();
        state = {};
        gesture = c.gesture;
        mode = c.mode;
        interactive = c.interactive;
        f.key(Key::Shift, Action::Shift, c.gesture);
        drag(c.x, c.y, c.x + 5.0f, c.y - 60.0f);
        EXPECT_EQ(!f.host->calls.empty(), c.edits) << c.name;
    }
}

// The readouts show the text the host shows for the same value (its
// value-to-text, lower case): the cutoff handle's for the cutoff the host set
// or a stored state restored and, while the handle is dragged, for each value
// sent to the host; in the modulation view the cutoff depth's; and the
// guides' frequency for the cutoff holding the frequency under the mouse. The
// sweeps pass the last-digit ties of the formats (57.05 Hz, 5.005 Hz,
// 1.2345 kHz, 0.25 oct).
TEST_F(CurveFrames, ReadoutsShowTheHostsValueText) {
    const auto host_text = [](const framework::FloatParam& p, float normalized) {
        std::string s = p.normalized_to_text(normalized, true);
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    int mismatches = 0;
    const auto expect_text = [&](const std::string& got, const std::string& want, const char* what, double at) {
        if (got != want && ++mismatches <= 5)
            ADD_FAILURE() << what << " at " << at << " reads " << got << ", the host " << want;
    };
    // The cutoff handle, hovered where it sits on the LP24 curve.
    const auto hover_handle = [&] {
        const double fr = params.cutoff.plain();
        const double hx = std::clamp(freq2pos(fr), 30.0, 430.0);
        const double hy = std::clamp(gain2pos(db20(lp24(pos2freq(hx), fr))), 90.0, 410.0);
        f.move(float(hx), float(hy));
        frame(3);
    };
    std::vector<double> cutoffs{57.05, 5.005, 2.345, 123.45, 999.95, 1234.5, 12345.0};
    for (int i = 0; i <= 300; ++i) cutoffs.push_back(20.0 * std::pow(1000.0, i / 300.0));  // 20 Hz .. 20 kHz
    for (double fr : cutoffs) {
        params.cutoff.set_normalized(params.cutoff.preview_normalized(float(fr)));  // as a host sets it
        hover_handle();
        expect_text(state.readout, host_text(params.cutoff, params.cutoff.normalized()), "cutoff (Hz)", fr);
        params.cutoff.set_plain(float(fr));  // as a stored state restores it
        hover_handle();
        expect_text(state.readout, host_text(params.cutoff, params.cutoff.normalized()), "restored cutoff (Hz)", fr);
    }

    // Dragged across the canvas a tenth of a unit per frame: each value sent
    // (a frame reads the values before it edits them).
    params.cutoff.set_normalized(params.cutoff.preview_normalized(1000.0f));
    hover_handle();
    f.press();
    frame(2);
    for (int i = 0; i <= 4000; ++i) {
        const std::vector<float> sent = sets("Cutoff");
        ASSERT_FALSE(sent.empty());
        f.move(20.0f + float(i) * 0.1f, 300.0f);
        frame();
        expect_text(state.readout, host_text(params.cutoff, sent.back()), "dragged cutoff (x)", 20.0 + i * 0.1);
    }
    f.release();
    frame(20);

    f.key(Key::Shift, Action::Shift, true);
    gesture = true;
    for (int i = -400; i <= 400; ++i) {
        params.cutoff_mod.set_normalized(params.cutoff_mod.preview_normalized(float(i * 0.025)));
        hover_handle();
        expect_text(state.readout, host_text(params.cutoff_mod, params.cutoff_mod.normalized()), "cutoff depth (oct)",
                    i * 0.025);
    }
    f.key(Key::Shift, Action::Shift, false);
    gesture = false;

    guides = true;
    PlugParams shown;
    for (int i = 0; i < 4600; ++i) {
        const float mx = float(i) * 0.1f;
        f.move(mx, 250.0f);
        frame();
        shown.cutoff.set_plain(ui::pos2freq(mx));
        expect_text(state.guide_readout, host_text(shown.cutoff, shown.cutoff.normalized()), "guide (x)", mx);
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
