// The response curve and the spectra of the built plug-in's editor in our CLAP
// test host under an X server: the curve where the axis formulas put it, at
// the defaults and after the host changed parameters; drags of the handles
// as one host gesture per parameter with the values the mappings give; and a
// tone processed by the host while the editor is open, whose output spectrum
// peaks over the tone's frequency and sinks away once the audio stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "curve_reference.h"
#include "editor_session.h"
#include "framework/param.h"
#include "params.h"

using namespace testhost;
namespace ref = curve_reference;

namespace {

[[maybe_unused]] auto* const data_dir = ::testing::AddGlobalTestEnvironment(new PrivateDataDir);

// The default gain range (Medium).
constexpr double kScale = 0.75;
// LP24, the default filter type.
constexpr pemrix::dsp::TapWeights kLp24{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// A palette colour as the X server's linear visual shows it (see the editor's
// frame tests): the brush byte k = trunc(c^(1/2.2)·255) shows as (k/255)²·255.
uint32_t packed(float r, float g, float b) {
    auto ch = [](float c) {
        const double k = std::trunc(std::pow(double(c), 1.0 / 2.2) * 255.0);
        return uint32_t(std::lround(k * k / 255.0));
    };
    return ch(r) << 16 | ch(g) << 8 | ch(b);
}
const uint32_t kBackground = packed(0.04f, 0.04f, 0.04f);  // dark scheme
const uint32_t kForeground = packed(0.85f, 0.87f, 0.9f);

bool close_to(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
    return true;
}
// The foreground's full strength, as the middle of a 2.5-unit line shows it.
bool is_line(uint32_t c) { return close_to(c, kForeground, 40); }

// The curve at pixel column x: line-coloured at its computed height, and not
// 8 rows above or below.
void expect_curve_at(const XDesk::Image& img, int x, double y) {
    const int row = int(std::floor(y));
    bool on = false;
    for (int r = row - 1; r <= row + 1; ++r) on |= is_line(img.at(x, r));
    EXPECT_TRUE(on) << "column " << x << " row " << y;
    EXPECT_FALSE(is_line(img.at(x, row - 8))) << "column " << x << " row " << y;
    EXPECT_FALSE(is_line(img.at(x, row + 8))) << "column " << x << " row " << y;
}
// At least half the foreground's green: a 1-unit line of the output
// spectrum, not the dimmer input spectrum.
bool is_bright(uint32_t c) { return ((c >> 8) & 0xff) * 2 > ((kForeground >> 8) & 0xff); }

const uint32_t kCutoff = framework::param_hash("fr");
const uint32_t kResonance = framework::param_hash("re");
const uint32_t kGain = framework::param_hash("ga");
const uint32_t kCutoffMod = framework::param_hash("frcv");
const uint32_t kResonanceMod = framework::param_hash("recv");
const uint32_t kGainMod = framework::param_hash("gacv");

double pos2gain(double y) { return ref::pos2gain(y, kScale); }
using ref::reso_for;
double curve_y(double x, double cutoff, double reso, double gain) {
    return ref::curve_y(kLp24, gain, cutoff, reso * 1.997, x, kScale);
}

class CurveInHost : public EditorSession {
protected:
    // A value as the host saw it (normalised) as the parameter's plain value.
    static double plain(uint32_t id, double v) {
        static const pemrix::PlugParams reference;
        for (const auto& e : reference.param_map())
            if (framework::param_hash(e.id) == id) return e.param->preview_plain(float(v));
        return NAN;
    }

    void SetUp() override {
        EditorSession::SetUp();
        if (IsSkipped()) return;
        child_ = open([](const XDesk::Image& img) { return close_to(img.at(230, 1), kBackground, 2); });
        ASSERT_NE(child_, 0u);
        std::this_thread::sleep_for(300ms);  // the colours settle
    }

    // The one well-formed gesture on `id` among those the host saw: its last value.
    double last_of(const std::vector<Gesture>& gestures, uint32_t id) const {
        int seen = 0;
        double last = NAN;
        for (const Gesture& g : gestures) {
            if (g.id != id) continue;
            ++seen;
            EXPECT_TRUE(g.well_formed) << id;
            if (!g.values.empty()) last = plain(id, g.values.back());
        }
        EXPECT_EQ(seen, 1) << id;
        return last;
    }
    // Gestures until one has ended on each of `ids` (or the host's wait gives up).
    std::vector<Gesture> gestures_on(std::initializer_list<uint32_t> ids) {
        std::vector<Gesture> out;
        const auto ended = [&](uint32_t id) {
            return std::any_of(out.begin(), out.end(), [&](const Gesture& g) { return g.id == id && g.well_formed; });
        };
        for (int i = 0; i < 4 && !std::all_of(ids.begin(), ids.end(), ended); ++i) {
            std::vector<Gesture> more = host_->gestures();
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }

    uint64_t child_ = 0;
};

}  // namespace

TEST_P(CurveInHost, CurveAtTheComputedHeights) {
    XDesk::Image img = screenshot(child_, "curve_default");
    for (int x : {60, 120, 180}) expect_curve_at(img, x, curve_y(x + 0.5, 1000.0, 0.0, 1.0));
}

// A drag of the cutoff handle from its place on the curve: the cutoff follows
// the mouse across, the resonance puts the peak at the mouse's height; each
// is one gesture.
TEST_P(CurveInHost, CutoffHandleDragIsOneGesturePerParameter) {
    const int hx = int(std::lround(ref::freq2pos(1000.0)));
    const int hy = int(std::lround(curve_y(ref::freq2pos(1000.0), 1000.0, 0.0, 1.0)));
    drag(hx, hy, 300, 200);
    const std::vector<Gesture> gestures = gestures_on({kCutoff, kResonance});
    const double fr = last_of(gestures, kCutoff), re = last_of(gestures, kResonance);
    EXPECT_NEAR(fr / ref::pos2freq(300.0), 1.0, 1e-4);
    EXPECT_NEAR(re, reso_for(pos2gain(200.0), 1.0), 2e-4);
    // The curve follows: the resonant low-pass at the new cutoff peaks at the mouse.
    std::this_thread::sleep_for(200ms);
    const XDesk::Image img = screenshot(child_, "curve_after_drag");
    const double f = ref::pos2freq(300.0), r = reso_for(pos2gain(200.0), 1.0);
    for (int x : {100, 200, 280}) expect_curve_at(img, x, curve_y(x + 0.5, f, r, 1.0));
}

// The gain handle at the left end: dragged up, the curve passes through the mouse there.
TEST_P(CurveInHost, GainHandleDrag) {
    const double h1 = ref::lp24(ref::pos2freq(15.0), 1000.0);
    const int gy = int(std::lround(ref::gain2pos(ref::db20(h1), kScale)));
    drag(15, gy, 15, 180);
    const double ga = last_of(gestures_on({kGain}), kGain);
    EXPECT_NEAR(ref::db20(ga), pos2gain(180.0) - ref::db20(h1), 2e-3);
}

// With Shift held the same drags set the depths: cutoff in octaves to the
// mouse, resonance from the resonance to the mouse's height, gain from the
// curve to the mouse.
TEST_P(CurveInHost, ShiftDragsSetTheDepths) {
    hold_key("Shift_L", true);
    const int hx = int(std::lround(ref::freq2pos(1000.0)));
    const int hy = int(std::lround(curve_y(ref::freq2pos(1000.0), 1000.0, 0.0, 1.0)));
    drag(hx, hy, 300, 200);
    std::vector<Gesture> gestures = gestures_on({kCutoffMod, kResonanceMod});
    const double frcv = last_of(gestures, kCutoffMod), recv = last_of(gestures, kResonanceMod);
    for (const Gesture& g : gestures) EXPECT_NE(g.id, kCutoff);

    const double h1 = ref::lp24(ref::pos2freq(15.0), 1000.0);
    const int gy = int(std::lround(ref::gain2pos(ref::db20(h1), kScale)));
    drag(15, gy, 15, 180);
    const double gacv = last_of(gestures_on({kGainMod}), kGainMod);
    hold_key("Shift_L", false);
    EXPECT_NEAR(frcv, std::log2(ref::pos2freq(300.0) / 1000.0), 1e-4);
    EXPECT_NEAR(recv, reso_for(pos2gain(200.0), 1.0), 2e-4);
    EXPECT_NEAR(gacv, pos2gain(180.0) - ref::db20(h1), 2e-3);
}

INSTANTIATE_EDITOR_SESSION(CurveInHost);

namespace {

// The plug-in in our CLAP host with its editor open, and a host audio thread
// that processes blocks at the pace of real time.
class SpectrumInHost : public ::testing::Test {
protected:
    static constexpr double kRate = 48000.0;
    static constexpr uint32_t kBlock = 480;

    void SetUp() override {
        if (!desk_.ok()) GTEST_SKIP() << "no X display";
        desk_.move(1200, 1000);
        parent_ = desk_.make_parent(0, 0, 1000, 1000);
        ASSERT_TRUE(lib_.ok()) << lib_.error();
        inst_ = std::make_unique<ClapInstance>(lib_, "zorvik.pemrix");
        ASSERT_TRUE(inst_->ok());
        gui_ = inst_->ext<clap::PluginGui>(clap::kExtGui);
        ASSERT_NE(gui_, nullptr);
        ASSERT_TRUE(inst_->activate(kRate, kBlock));
    }
    void TearDown() override {
        stop_audio();
        if (inst_ && gui_) gui_->destroy(inst_->plugin());
        if (inst_) inst_->deactivate();
        inst_.reset();
        if (parent_) desk_.destroy(parent_);
    }

    uint64_t open() {
        const clap::Plugin* p = inst_->plugin();
        if (!gui_->create(p, "x11", false)) return 0;
        const clap::Window w{clap::kWindowApiX11, {static_cast<unsigned long>(parent_)}};
        if (!gui_->set_parent(p, &w)) return 0;
        uint64_t child = 0;
        eventually([&] {
            const auto kids = desk_.children(parent_);
            if (kids.size() != 1) return false;
            child = kids[0];
            const XDesk::Image img = desk_.grab(child);
            return !img.rgb.empty() && close_to(img.at(230, 1), kBackground, 2);
        });
        return child;
    }

    // A stereo sine of `freq` at `amp` through the plug-in, block by block, until stop_audio.
    void start_audio(double freq, float amp) {
        start_audio([freq, amp](uint64_t n) {
            return amp * float(std::sin(2.0 * std::numbers::pi * freq * double(n) / kRate));
        });
    }
    // Sample n of both channels from `signal`.
    void start_audio(std::function<float(uint64_t)> signal) {
        audio_ = std::thread([this, signal = std::move(signal)] {
            std::vector<float> left(kBlock), right(kBlock);
            float* channels[2] = {left.data(), right.data()};
            uint64_t n = 0;
            auto next = std::chrono::steady_clock::now();
            while (running_.load()) {
                for (uint32_t i = 0; i < kBlock; ++i, ++n) left[i] = right[i] = signal(n);
                inst_->process(channels, 2, channels, 2, nullptr, 0, kBlock);
                next += std::chrono::microseconds(uint64_t(1e6 * kBlock / kRate));
                std::this_thread::sleep_until(next);
            }
        });
    }
    void stop_audio() {
        running_.store(false);
        if (audio_.joinable()) audio_.join();
    }

    // The highest bright pixel in the columns x0..x1 between the top row's
    // widgets and row `below`: (x, y), or y = -1.
    static std::pair<int, int> highest_line(const XDesk::Image& img, int x0, int x1, int below) {
        std::pair<int, int> best{-1, -1};
        for (int y = 100; y < below && best.second < 0; ++y)
            for (int x = x0; x <= x1; ++x)
                if (is_bright(img.at(x, y))) {
                    best = {x, y};
                    break;
                }
        return best;
    }

    // Sets plain values as a host does between blocks: through the parameters' flush.
    void set_params(std::initializer_list<std::pair<uint32_t, float>> values) {
        static const pemrix::PlugParams reference;
        EventList events;
        for (const auto& [id, plain] : values)
            for (const auto& e : reference.param_map())
                if (framework::param_hash(e.id) == id) events.add_param_value(id, e.param->preview_normalized(plain));
        inst_->ext<clap::PluginParams>(clap::kExtParams)->flush(inst_->plugin(), events.input(), events.output());
    }

    XDesk desk_;
    uint64_t parent_ = 0;
    ClapLibrary lib_{PEMRIX_CLAP_PATH};
    std::unique_ptr<ClapInstance> inst_;
    const clap::PluginGui* gui_ = nullptr;
    std::atomic<bool> running_{true};
    std::thread audio_;
};

}  // namespace

// A 300 Hz tone (LP24 at 1 kHz passes it at -1.5 dB): the output spectrum's
// peak stands over 300 Hz, well above the curve; a second after the audio
// stops, nothing of it is left above the curve.
TEST_F(SpectrumInHost, OutputSpectrumPeaksAtTheToneAndFadesAfterTheAudioStops) {
    const uint64_t child = open();
    ASSERT_NE(child, 0u);
    start_audio(300.0, 0.05f);
    std::this_thread::sleep_for(600ms);
    XDesk::Image img = desk_.grab(child);
    XDesk::save_png(img, std::string(EDITOR_SCREENSHOT_DIR) + "/spectrum_tone_clap.png");
    // Above the flat part of the curve (y about 266) and below the top fade.
    const int curve_top = int(curve_y(ref::freq2pos(300.0), 1000.0, 0.0, 1.0)) - 10;
    const auto [px, py] = highest_line(img, 100, 220, curve_top);
    ASSERT_GE(py, 0) << "no spectrum above the curve";
    EXPECT_NEAR(px, ref::freq2pos(300.0), 4.0);

    stop_audio();
    std::this_thread::sleep_for(1500ms);
    img = desk_.grab(child);
    XDesk::save_png(img, std::string(EDITOR_SCREENSHOT_DIR) + "/spectrum_faded_clap.png");
    EXPECT_EQ(highest_line(img, 100, 220, curve_top).second, -1);
}

// Cutoff, resonance and gain changed by the host while the editor is open:
// the curve redraws at the heights the formulas give for the new values.
TEST_F(SpectrumInHost, CurveFollowsParameterChangesFromTheHost) {
    const uint64_t child = open();
    ASSERT_NE(child, 0u);
    set_params({{kCutoff, 400.0f}, {kResonance, 0.6f}, {kGain, 2.0f}});
    std::this_thread::sleep_for(400ms);
    const XDesk::Image img = desk_.grab(child);
    XDesk::save_png(img, std::string(EDITOR_SCREENSHOT_DIR) + "/curve_host_change_clap.png");
    for (int x : {40, 100, 140, 200}) expect_curve_at(img, x, curve_y(x + 0.5, 400.0, 0.6, 2.0));
}

// A constant 1.006 at the input passes the default filter (LP24) unchanged,
// so the limiter holds its gain near 1/1.006, a reduction of about 0.6 %:
// the warning "limiter" shows in row 1 of the lower-left corner (x 15..100,
// y 408..428), inside the curve's active band. A click on it opens the extra
// panel and leaves cutoff and resonance where they were.
TEST_F(SpectrumInHost, AClickOnTheLimiterWarningOpensTheExtraPanelOnly) {
    const uint32_t safety = framework::param_hash("safety");
    constexpr float kLevel = 1.006f;
    // What reaches the limiter: the output with the limiter off.
    set_params({{safety, 0.0f}});
    std::vector<float> left(kBlock, kLevel), right(kBlock, kLevel);
    float* channels[2] = {left.data(), right.data()};
    for (int i = 0; i < 20; ++i) {
        std::fill(left.begin(), left.end(), kLevel);
        std::fill(right.begin(), right.end(), kLevel);
        inst_->process(channels, 2, channels, 2, nullptr, 0, kBlock);
    }
    const double gain = 1.0 / left.back();
    ASSERT_GT(gain, 0.99);
    ASSERT_LT(gain, 1.0 - 0.2 / 48.0);
    set_params({{safety, 1.0f}});

    const uint64_t child = open();
    ASSERT_NE(child, 0u);
    start_audio([](uint64_t) { return kLevel; });
    // Row 1 of the corner, and rows 3 and 4 of a panel: pixels far from the
    // background (the panel's texts give hundreds; a line of the spectrum
    // crossing a box a few dozen).
    const auto far = [](const XDesk::Image& img, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += !close_to(img.at(x, y), kBackground, 40);
        return n;
    };
    EXPECT_TRUE(eventually([&] { return far(desk_.grab(child), 15, 410, 100, 427) > 80; }, 3s)) << "no warning";
    XDesk::Image img = desk_.grab(child);
    XDesk::save_png(img, std::string(EDITOR_SCREENSHOT_DIR) + "/limiter_warning_clap.png");
    EXPECT_LT(far(img, 10, 350, 100, 388), 150);

    // Under a window manager the parent is framed and placed where it likes.
    const auto [ox, oy] = desk_.origin(parent_).value_or(std::pair{0, 0});
    desk_.move(ox + 60, oy + 415);
    desk_.sync();
    std::this_thread::sleep_for(200ms);
    desk_.button(1, true);
    desk_.sync();
    std::this_thread::sleep_for(200ms);
    desk_.button(1, false);
    desk_.sync();
    EXPECT_TRUE(eventually([&] { return far(desk_.grab(child), 10, 350, 100, 388) > 300; }, 3s)) << "no extra panel";
    std::this_thread::sleep_for(600ms);  // any gesture the click began has ended
    img = desk_.grab(child);
    XDesk::save_png(img, std::string(EDITOR_SCREENSHOT_DIR) + "/limiter_warning_clicked_clap.png");
    stop_audio();
    set_params({});  // the edits the editor made, if any, reach the host
    static const pemrix::PlugParams reference;
    const auto* params = inst_->ext<clap::PluginParams>(clap::kExtParams);
    for (const auto& [id, param] : {std::pair<uint32_t, const framework::Param*>{kCutoff, &reference.cutoff},
                                    {kResonance, &reference.resonance}}) {
        double v = NAN;
        ASSERT_TRUE(params->get_value(inst_->plugin(), id, &v));
        EXPECT_DOUBLE_EQ(v, param->default_normalized()) << param->name();
    }
}
