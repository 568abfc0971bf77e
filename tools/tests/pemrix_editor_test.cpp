// The product's editor in our CLAP and VST3 hosts under an X server: its size
// from the stored zoom, its colours and layout read back from the screen,
// pointer input through XTest editing parameters as the handlers map it, the
// panels, the resize corner and the preferences it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "editor_session.h"
#include "framework/param.h"
#include "params.h"

using namespace testhost;

namespace {

[[maybe_unused]] auto* const data_dir = ::testing::AddGlobalTestEnvironment(new PrivateDataDir);

// A palette colour as it shows on the X server's (linear, not sRGB) visual:
// the editor packs each channel c into the byte k = trunc(c^(1/2.2)·255), a
// brush byte stands for the linear intensity (k/255)², which the window
// shows as round((k/255)²·255).
uint32_t packed(float r, float g, float b) {
    auto ch = [](float c) {
        const double k = std::trunc(std::pow(double(c), 1.0 / 2.2) * 255.0);
        return uint32_t(std::lround(k * k / 255.0));
    };
    return ch(r) << 16 | ch(g) << 8 | ch(b);
}
// Dark scheme, Clean character.
const uint32_t kDarkBackground = packed(0.04f, 0.04f, 0.04f);
const uint32_t kDarkForeground = packed(0.85f, 0.87f, 0.9f);
const uint32_t kLightBackground = packed(0.93f, 0.95f, 1.0f);
const uint32_t kLightForeground = packed(0.15f, 0.16f, 0.2f);
const uint32_t kSimpleForeground = packed(0.82f, 0.84f, 0.87f);

bool close_to(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
    return true;
}

// Pixels of a box (window units, right and bottom exclusive) near `colour`.
int ink(const XDesk::Image& img, int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 40) {
    int n = 0;
    if (img.width < x1 || img.height < y1) return 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += close_to(img.at(x, y), colour, tolerance);
    return n;
}

// The background shows at the top edge, under the top fade.
auto settled_on(uint32_t background) {
    return [background](const XDesk::Image& img) { return img.width > 230 && close_to(img.at(230, 1), background); };
}

class Editor : public EditorSession {};

}  // namespace

TEST_P(Editor, OpensAtTheCanvasSizeInTheDarkPalette) {
    EXPECT_EQ(host_->told_size(), (std::pair<uint32_t, uint32_t>{459, 469}));
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    EXPECT_EQ(desk_.size_of(child), (std::pair{460, 470}));
    // A few frames more for the foreground to settle as well.
    std::this_thread::sleep_for(300ms);
    const XDesk::Image img = screenshot(child, "default");
    EXPECT_TRUE(close_to(img.at(5, 5), kDarkBackground));
    EXPECT_TRUE(close_to(img.at(455, 5), kDarkBackground));
    // Ink in the foreground colour at the names and at the three top-row widgets.
    EXPECT_GT(ink(img, 30, 30, 160, 67, kDarkForeground, 6), 200) << "pemrix";
    EXPECT_GT(ink(img, 82, 28, 130, 41, kDarkForeground, 6), 20) << "zorvik";
    for (int x : {162, 262, 362}) EXPECT_GT(ink(img, x, 25, x + 75, 70, kDarkForeground, 6), 100) << x;
    // The buttons and the resize grip.
    EXPECT_GT(ink(img, 15, 435, 80, 455, kDarkForeground), 20) << "extra";
    EXPECT_GT(ink(img, 95, 435, 160, 455, kDarkForeground), 20) << "mod";
    EXPECT_GT(ink(img, 430, 440, 450, 460, kDarkForeground), 10) << "grip";
}

TEST_P(Editor, AStoredZoomOfTwoDoublesTheSize) {
    write_prefs("{\"user_scale\": 2}");
    EXPECT_EQ(host_->told_size(), (std::pair<uint32_t, uint32_t>{919, 939}));
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    EXPECT_EQ(desk_.size_of(child), (std::pair{920, 940}));
}

TEST_P(Editor, EachStyleGlidesToItsPalette) {
    const struct {
        const char* name;
        uint32_t background, foreground;
    } styles[] = {
        {"Light", kLightBackground, kLightForeground},
        {"Simple", kDarkBackground, kSimpleForeground},
        {"dark", kDarkBackground, kDarkForeground},  // no variant name: the default
    };
    for (const auto& st : styles) {
        write_prefs(std::string("{\"ui_style\": \"") + st.name + "\"}");
        const uint64_t child = open(settled_on(st.background));
        ASSERT_NE(child, 0u) << st.name;
        std::this_thread::sleep_for(300ms);
        const XDesk::Image img = screenshot(child, std::string("style_") + st.name);
        // The glide ends on the palette itself: Light's blue 1.0 shows as 255.
        EXPECT_TRUE(eventually([&] { return desk_.grab(child).at(455, 5) == st.background; }, 3s)) << st.name;
        EXPECT_GT(ink(img, 30, 30, 160, 67, st.foreground, 6), 200) << st.name;
        host_->close();
    }
}

namespace {

// The parameters' own ranges, to turn an expected plain value into what each
// standard sends (VST3 normalised; CLAP normalised, in whole steps for a
// stepped parameter).
struct Expect {
    const framework::Param* param;
    const char* id;
    double plain;
};

class EditorInput : public EditorSession {
protected:
    pemrix::PlugParams params_;

    double as_sent(const Expect& e) const {
        const double n = e.param->preview_normalized(float(e.plain));
        const int32_t steps = e.param->step_count();
        return GetParam() == Standard::Clap && steps > 0 ? n * steps : n;
    }
    // One drag of `delta` units (right and up positive), then the gestures it
    // made, each one begin, values, one end, in the order expected.
    void expect_drag(const char* what, int x, int y, int dx, int dy, std::initializer_list<Expect> expected) {
        drag(x, y, x + dx, y + dy);
        const std::vector<Gesture> got = host_->gestures();
        ASSERT_EQ(got.size(), expected.size()) << what;
        size_t i = 0;
        for (const Expect& e : expected) {
            const Gesture& g = got[i++];
            EXPECT_TRUE(g.well_formed) << what;
            EXPECT_EQ(g.id, framework::param_hash(e.id)) << what << " " << e.id;
            ASSERT_FALSE(g.values.empty()) << what;
            const double want = as_sent(e);
            EXPECT_NEAR(g.values.back(), want, 1e-4 * std::fmax(1.0, std::fabs(want))) << what << " " << e.id;
            EXPECT_NEAR(host_->value(framework::param_hash(e.id)), want, 1e-4 * std::fmax(1.0, std::fabs(want)))
                << what << " " << e.id;
        }
    }
    // Rows of a fully open panel: x 15, pitch 20, row n at 438 − 20n.
    static int row(int n) { return 438 - 20 * n; }
    // Whether row n of a panel shows ink: pixels far from the background.
    static bool row_shown(const XDesk::Image& img, int n, uint32_t background) {
        if (img.width < 100 || img.height < 438) return false;
        int far = 0;
        for (int y = row(n) - 9; y < row(n) + 9; ++y)
            for (int x = 10; x < 100; ++x) far += !close_to(img.at(x, y), background, 40);
        return far > 30;
    }
    void wait_panel() { std::this_thread::sleep_for(600ms); }
};

// The gain of d dB.
double db(double d) { return std::pow(10.0, d / 20.0); }

}  // namespace

// Every top-row and panel widget, dragged through XTest: the parameter moves
// by its handler's mapping of the drag, as one gesture per parameter.
TEST_P(EditorInput, WidgetsEditTheirParametersByTheirMappings) {
    const pemrix::PlugParams& p = params_;
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);

    // Top row: press in the value text, drag up. Enumerations move 0.005 per
    // unit of their normalised value; drive multiplies by 0.2 dB per unit;
    // the type lands on the named shape nearest to 0.01 per unit.
    expect_drag("mode", 190, 45, 0, -40, {{&p.distortion, "di", 1.0}});  // round((0 + 0.2)·6)
    expect_drag("drive", 290, 45, 0, -40, {{&p.drive, "dr", db(8.0)}});
    expect_drag("type", 370, 60, 60, -40, {{&p.filter_type, "ki", 1.0}});  // 100 units, the screen's top is near
    hold_key("Shift_L", true);
    expect_drag("drive mod", 290, 45, 0, -40, {{&p.drive_mod, "drcv", 8.0}});  // 0.2 dB per unit
    expect_drag("type mod", 390, 45, 0, -40, {{&p.filter_type_mod, "kicv", 0.4}});  // 0.01 per unit
    hold_key("Shift_L", false);

    // The modulation panel, audio modulator: rows "mod" and "gain". (The
    // distortion is Subtle now: its background.)
    const uint32_t subtle = packed(0.04f, 0.08f, 0.16f);
    ASSERT_TRUE(click_until(child, 127, 445, [&](const XDesk::Image& i) { return row_shown(i, 1, subtle); }));
    wait_panel();
    XDesk::Image img = screenshot(child, "mod_panel_audio");
    EXPECT_TRUE(row_shown(img, 1, subtle));
    EXPECT_TRUE(row_shown(img, 2, subtle));
    EXPECT_FALSE(row_shown(img, 3, subtle));
    expect_drag("gain", 40, row(2), 0, -40, {{&p.mod_amount, "moam", db(8.0)}});
    // From audio (6/6) down to the envelope (4/6): −67 units, partly leftwards.
    expect_drag("mod to env", 90, row(1), -57, 10, {{&p.mod_type, "moty", 4.0}});
    wait_panel();
    img = screenshot(child, "mod_panel_envelope");
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(row_shown(img, n, subtle)) << n;
    const float rel0 = p.mod_release.default_normalized(), atk0 = p.mod_attack.default_normalized();
    expect_drag("rel", 40, row(3), 0, -40, {{&p.mod_release, "morel", p.mod_release.preview_plain(rel0 + 0.08f)}});
    expect_drag("atk", 40, row(4), 0, -40, {{&p.mod_attack, "moatk", p.mod_attack.preview_plain(atk0 + 0.08f)}});
    expect_drag("mod to sine", 95, row(1), -92, 29, {{&p.mod_type, "moty", 0.0}});
    wait_panel();
    img = screenshot(child, "mod_panel_oscillator");
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(row_shown(img, n, subtle)) << n;
    EXPECT_FALSE(row_shown(img, 4, subtle));
    // The free rate moves 0.001 per unit of its normalised value and turns sync off.
    const float freq0 = p.mod_freq.default_normalized();
    expect_drag("freq", 40, row(2), 0, -40,
                {{&p.mod_freq, "mofr", p.mod_freq.preview_plain(freq0 + 0.04f)}, {&p.mod_sync, "mofrsy", 0.0}});
    expect_drag("amt", 40, row(3), 0, -40, {{&p.mod_amount, "moam", db(8.0) + 0.2}});  // 0.005 per unit

    // The extra panel.
    auto panel_closed = [&](const XDesk::Image& i) { return !row_shown(i, 1, subtle); };
    ASSERT_TRUE(click_until(child, 127, 445, panel_closed));
    ASSERT_TRUE(click_until(child, 47, 445, [&](const XDesk::Image& i) { return row_shown(i, 4, subtle); }));
    wait_panel();
    img = screenshot(child, "extra_panel");
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(row_shown(img, n, subtle)) << n;
    expect_drag("limiter", 40, row(1), 0, 40, {{&p.safety, "safety", 0.0}});   // on, 0.05 per unit down
    expect_drag("channel", 40, row(2), 0, -40, {{&p.channel, "ch", 1.0}});     // round(0.2·4)
    expect_drag("quality", 40, row(3), 0, -40, {{&p.quality, "xsmpl", 2.0}});  // round((1/3 + 0.2)·3)
    expect_drag("mix", 40, row(4), 0, 40, {{&p.mix, "mix", 0.8}});             // 0.005 per unit down

    // A click on extra closes it; a double click on it opens the ui panel.
    ASSERT_TRUE(click_until(child, 47, 445, panel_closed));
    std::this_thread::sleep_for(300ms);
    double_click(47, 445);
    EXPECT_TRUE(eventually([&] {
        const XDesk::Image i = desk_.grab(child);
        return !i.rgb.empty() && row_shown(i, 3, subtle) && !row_shown(i, 4, subtle);
    }));
    wait_panel();
    img = screenshot(child, "ui_panel");
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(row_shown(img, n, subtle)) << n;
    EXPECT_FALSE(row_shown(img, 4, subtle));
    // Index steps of 0.01 per unit: 60 units up is one choice further.
    drag(40, row(1), 40, row(1) - 60);  // dark -> light
    drag(40, row(2), 40, row(2) - 60);  // medium -> large
    drag(40, row(3), 40, row(3) - 60);  // off -> on
    EXPECT_TRUE(eventually([] {
        return read_prefs() == "{\n  \"gain_scale\": \"Large\",\n  \"show_guides\": true,\n  \"ui_style\": \"Light\"\n}";
    })) << read_prefs().value_or("(none)");
}

// The corner dragged from (450, 460) to (675, 690) asks for zoom
// √(675·690 / (450·460)) = 1.5 at once, and stores it when released; a double
// click on the product's name puts 1.0 back.
TEST_P(EditorInput, TheResizeCornerZoomsAndTheNameResetsIt) {
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    move(450, 460);
    press();
    // The press must be seen where it happened before the pointer jumps.
    std::this_thread::sleep_for(400ms);
    move(675, 690);
    EXPECT_TRUE(eventually([&] {
        host_->pump();
        return host_->last_resize() == std::pair<uint32_t, uint32_t>{689, 704};  // the size answer is one less
    })) << host_->last_resize().first << "x" << host_->last_resize().second;
    EXPECT_FALSE(read_prefs().has_value());  // nothing stored while the drag lasts
    release();
    EXPECT_TRUE(eventually([] { return read_prefs() == "{\n  \"user_scale\": 1.5\n}"; }))
        << read_prefs().value_or("(none)");

    // "pemrix" spans about (30..190, 30..66) units: at zoom 1.5 its middle is at (150, 75).
    const int before = host_->resizes();
    double_click(150, 75);
    EXPECT_TRUE(eventually([&] {
        host_->pump();
        return host_->resizes() > before && host_->last_resize() == std::pair<uint32_t, uint32_t>{459, 469};
    })) << host_->last_resize().first << "x" << host_->last_resize().second;
    EXPECT_TRUE(eventually([] { return read_prefs() == "{\n  \"user_scale\": 1.0\n}"; }))
        << read_prefs().value_or("(none)");
}

// Opened before the host has processed any block: no limiter reduction is
// read, so no warning is drawn in row 1 of the lower-left corner and that
// corner belongs to the curve: a click there sets cutoff and resonance.
TEST_P(EditorInput, BeforeAnyAudioNoLimiterWarningShows) {
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    const XDesk::Image img = screenshot(child, "before_audio");
    int far = 0;
    for (int y = 410; y < 427; ++y)
        for (int x = 15; x < 100; ++x) far += !close_to(img.at(x, y), kDarkBackground, 40);
    EXPECT_EQ(far, 0) << "ink in the limiter warning's row";
    click(60, 415);
    std::vector<Gesture> got = host_->gestures();
    if (got.size() < 2) {
        const std::vector<Gesture> more = host_->gestures();
        got.insert(got.end(), more.begin(), more.end());
    }
    std::vector<uint32_t> ids;
    for (const Gesture& g : got) ids.push_back(g.id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), framework::param_hash("fr")), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), framework::param_hash("re")), ids.end());
}

// The drive widget at rest under the pointer: the wheel steps it up, a double
// click puts the default back, and the wheel still steps it with the pointer
// unmoved since the clicks (on a desktop each click is wrapped in the crossings
// of the window manager's grab).
TEST_P(EditorInput, TheTopRowTakesTheWheelAndADoubleClickAndTheWheelAgain) {
    const pemrix::PlugParams& p = params_;
    const uint32_t dr = framework::param_hash("dr");
    const Expect drive_default{&p.drive, "dr", p.drive.preview_plain(p.drive.default_normalized())};
    ASSERT_NE(open(settled_on(kDarkBackground)), 0u);
    const auto wheel_up = [&](const char* what) {
        const double before = host_->value(dr);
        press(4);
        release(4);
        const std::vector<Gesture> got = host_->gestures();
        ASSERT_FALSE(got.empty()) << what;
        EXPECT_EQ(got.back().id, dr) << what;
        EXPECT_GT(host_->value(dr), before) << what;
    };
    move(290, 45);
    wheel_up("first wheel step");
    std::this_thread::sleep_for(300ms);
    double_click(290, 45);
    const std::vector<Gesture> reset = host_->gestures();
    EXPECT_FALSE(reset.empty()) << "double click";
    if (!reset.empty()) {
        EXPECT_EQ(reset.back().id, dr);
        ASSERT_FALSE(reset.back().values.empty());
        EXPECT_NEAR(reset.back().values.back(), as_sent(drive_default), 1e-6);
    }
    wheel_up("wheel step after the clicks");
}

// The host grabs the pointer for a moment while it rests on "mod" (a host
// may, as a window manager does around every click): the click that follows,
// with the pointer unmoved, still opens the modulation panel.
TEST_P(EditorInput, AClickAfterAGrabByTheHostLands) {
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    move(127, 445);
    ASSERT_TRUE(desk_.grab_pointer(parent_));
    settle();
    desk_.ungrab_pointer();
    settle();
    press();
    release();
    wait_panel();
    EXPECT_TRUE(row_shown(desk_.grab(child), 1, kDarkBackground)) << "the modulation panel";
}

// Press and release sent back to back, as a quick tap sends them, often land
// between two frames: each must act once. The mod button toggles its panel;
// the limiter row (a switch) steps on a click, one host gesture each.
TEST_P(EditorInput, QuickClicksActExactlyOnce) {
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    constexpr int kClicks = 20;
    for (int i = 0; i < kClicks; ++i) {
        std::this_thread::sleep_for(250ms);  // apart from the last by more than a double click
        quick_click(127, 445);
        const bool open_after = i % 2 == 0;
        ASSERT_TRUE(eventually(
            [&] {
                const XDesk::Image img = desk_.grab(child);
                return !img.rgb.empty() && row_shown(img, 1, kDarkBackground) == open_after;
            },
            2s))
            << "mod click " << i + 1 << " of " << kClicks;
    }

    ASSERT_TRUE(click_until(child, 47, 445, [&](const XDesk::Image& i) { return row_shown(i, 4, kDarkBackground); }));
    wait_panel();
    screenshot(child, "quick_clicks_extra_panel");
    const uint32_t safety = framework::param_hash("safety");
    const double on = host_->value(safety);  // on by default, in the standard's own form
    ASSERT_GT(on, 0.5);
    for (int i = 0; i < kClicks; ++i) {
        std::this_thread::sleep_for(250ms);
        quick_click(40, row(1));
        const std::vector<Gesture> got = host_->gestures();
        ASSERT_EQ(got.size(), 1u) << "limiter click " << i + 1 << " of " << kClicks;
        EXPECT_TRUE(got[0].well_formed);
        EXPECT_EQ(got[0].id, safety);
        ASSERT_FALSE(got[0].values.empty());
        EXPECT_EQ(got[0].values.back(), i % 2 == 0 ? 0.0 : on) << "limiter click " << i + 1;
    }
}

// Two clicks 100 ms apart on different buttons are two clicks, not a double
// click: "mod" then "extra" opens the extra panel (four rows), not the ui
// panel (three). A double click on "extra" itself still opens the ui panel.
TEST_P(EditorInput, QuickClicksOnTwoButtonsAreNoDoubleClick) {
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    move(127, 445);
    tap(30ms);
    std::this_thread::sleep_for(40ms);
    place(47, 445);
    std::this_thread::sleep_for(30ms);
    press();
    release();
    wait_panel();
    XDesk::Image img = screenshot(child, "mod_then_extra");
    EXPECT_TRUE(row_shown(img, 4, kDarkBackground)) << "the extra panel";

    ASSERT_TRUE(click_until(child, 47, 445, [&](const XDesk::Image& i) { return !row_shown(i, 1, kDarkBackground); }));
    std::this_thread::sleep_for(300ms);
    double_click(47, 445);
    wait_panel();
    img = desk_.grab(child);
    EXPECT_TRUE(row_shown(img, 3, kDarkBackground) && !row_shown(img, 4, kDarkBackground)) << "the ui panel";
}

// A quick hand's flick: the press on drive and six 5-unit motions up, sent
// back to back (and again 2 ms apart), mostly arrive between two frames. The
// drag starts where the press was and takes all 30 units, +6 dB (0.2 dB per
// unit), as the same drag done slowly does; flicked down again it is back.
TEST_P(EditorInput, AFlickDragsAValueAsFarAsASlowDrag) {
    const pemrix::PlugParams& p = params_;
    const uint32_t dr = framework::param_hash("dr");
    const double drive0 = p.drive.preview_plain(p.drive.default_normalized());
    const double up = as_sent({&p.drive, "dr", drive0 * db(6.0)});
    const double down = as_sent({&p.drive, "dr", drive0});
    ASSERT_NE(open(settled_on(kDarkBackground)), 0u);
    expect_drag("slow drag", 290, 45, 0, -30, {{&p.drive, "dr", drive0 * db(6.0)}});
    expect_drag("slow drag back", 290, 45, 0, 30, {{&p.drive, "dr", drive0}});

    constexpr int kFlicks = 20;
    for (const auto gap : {0ms, 2ms}) {
        for (int i = 0; i < kFlicks; ++i) {
            const int dir = i % 2 == 0 ? -1 : 1;  // up, then down again
            const double want = dir < 0 ? up : down;
            std::this_thread::sleep_for(250ms);  // apart from the last press by more than a double click
            place(290, 45);
            std::this_thread::sleep_for(40ms);
            desk_.button(1, true);
            for (int m = 1; m <= 6; ++m) {
                if (gap > 0ms) std::this_thread::sleep_for(gap);
                place(290, 45 + dir * 5 * m);
            }
            const bool reached = eventually(
                [&] {
                    host_->pump();
                    return std::fabs(host_->value(dr) - want) <= 1e-4 * std::fmax(1.0, std::fabs(want));
                },
                2s);
            desk_.button(1, false);
            desk_.sync();
            ASSERT_TRUE(reached) << "flick " << i + 1 << " of " << kFlicks << ", motions " << gap.count()
                                 << " ms apart: drive " << host_->value(dr) << ", want " << want;
        }
    }
}

// A quick click followed at once by moving away, as a hand does: the press
// and release on "mod" (and on "extra") and a motion over the curve arrive
// back to back. The click toggles the panel where it was pressed, and the
// curve under the pointer's new place is not touched: no parameter moves.
TEST_P(EditorInput, AQuickClickThenAMoveActsWhereItWasPressed) {
    const pemrix::PlugParams& p = params_;
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    std::vector<std::string> names;
    std::vector<uint32_t> ids;
    for (const framework::ParamEntry& e : p.param_map()) {
        names.push_back(e.id);
        ids.push_back(framework::param_hash(e.id));
    }
    std::vector<double> before;
    for (uint32_t id : ids) before.push_back(host_->value(id));

    struct Button {
        const char* name;
        int x;
        int rows;  // the rows of its open panel
    };
    constexpr int kClicks = 20;
    for (const Button b : {Button{"mod", 127, 1}, Button{"extra", 47, 4}}) {
        for (int i = 0; i < kClicks; ++i) {
            const bool open_after = i % 2 == 0;
            std::this_thread::sleep_for(250ms);  // apart from the last by more than a double click
            place(b.x, 445);
            std::this_thread::sleep_for(40ms);
            desk_.button(1, true);
            desk_.button(1, false);
            place(250, 250);  // over the curve
            const bool toggled = eventually(
                [&] {
                    const XDesk::Image img = desk_.grab(child);
                    return !img.rgb.empty() && row_shown(img, b.rows, kDarkBackground) == open_after;
                },
                2s);
            ASSERT_TRUE(toggled) << b.name << " click " << i + 1 << " of " << kClicks;
        }
        wait_panel();
    }
    host_->pump();
    for (size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(host_->value(ids[k]), before[k]) << names[k];
}

INSTANTIATE_EDITOR_SESSION(Editor);
INSTANTIATE_EDITOR_SESSION(EditorInput);
