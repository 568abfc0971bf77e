// The curve view and a spectrum drawn through a live frame on Mesa's software
// renderer and read back. The foreground is opaque white on a cleared
// transparent frame and the background transparent, so the alpha byte holds
// the line's coverage. With PEMRIX_SCENE_DIR set, each scene is also written
// there as a PPM for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "curve_reference.h"
#include "dsp/ladder.h"
#include "egl_context.h"
#include "ui/curve_view.h"
#include "ui/spectrum.h"
#include "widget_frames.h"

using namespace pemrix;
using namespace widget_test;
namespace ref = curve_reference;

namespace {

constexpr int kWidth = 460, kHeight = 470;
constexpr double kScale = 0.75;

class CurveScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(egl.error(), "");
        input.engine.window_size = {float(kWidth), float(kHeight)};
    }

    template <class F>
    void render(F&& draw, const char* name) {
        egl.clear_color(0.0f, 0.0f, 0.0f, 0.0f);
        renderer.begin_pass(kWidth, kHeight);
        input.frame(draw);
        renderer.end_pass();
        pixels = egl.read_pixels();
        if (const char* dir = std::getenv("PEMRIX_SCENE_DIR")) {
            const std::string path = std::string(dir) + "/" + name + ".ppm";
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
                for (const auto& p : pixels) std::fwrite(p.data(), 1, 3, f);
                std::fclose(f);
            }
        }
    }

    void draw_curve() {
        curve.draw({axis, modulation, params, white, clear, 1.0f, 0.0f, 0, false, false, true});
    }

    int alpha(int x, int y) const {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
        return pixels[std::size_t(y * kWidth + x)][3];
    }
    // The most covered pixel of column x within rows y0..y1.
    int column_peak(int x, int y0, int y1) const {
        int best = 0;
        for (int y = y0; y <= y1; ++y) best = std::max(best, alpha(x, y));
        return best;
    }
    // The top row of column x with more than half coverage, or -1.
    int top_ink(int x) const {
        for (int y = 0; y < kHeight; ++y)
            if (alpha(x, y) > 127) return y;
        return -1;
    }

    // The curve at pixel column x lies on the line; nothing 7 rows above or below.
    void expect_curve_at(int x, const dsp::TapWeights& taps, double gain, double cutoff, double r) {
        const double y = ref::curve_y(taps, gain, cutoff, r, x + 0.5, kScale);
        ASSERT_GT(y, 8.0) << x;
        ASSERT_LT(y, kHeight - 8.0) << x;
        const int row = int(std::floor(y));
        EXPECT_GT(column_peak(x, row - 1, row + 1), 200) << "column " << x << " row " << y;
        EXPECT_EQ(column_peak(x, row - 9, row - 7), 0) << "column " << x << " row " << y;
        EXPECT_EQ(column_peak(x, row + 7, row + 9), 0) << "column " << x << " row " << y;
    }

    tessaline::testing::EglContext egl{kWidth, kHeight};
    tessaline::opengl::OpenGl renderer{egl.loader(), false};
    Frames input{&renderer};
    std::vector<std::array<std::uint8_t, 4>> pixels;

    PlugParams params;
    ui::GainAxis axis{float(kScale), float(1.0 / (-115.0 * kScale))};
    zorvik_dsp::heap::Buffer<float> modulation{1024};
    const BrushSolid white{255, 255, 255, 255};
    const BrushSolid clear{0, 0, 0, 0};
    ui::FilterCurveState curve;
};

}  // namespace

// Defaults (1 kHz, LP24, resonance 0, gain 1), then a resonant band-pass at
// 300 Hz with 6 dB of gain: the line where the formulas put it.
TEST_F(CurveScene, CurveAtTheComputedHeights) {
    input.leave();
    render([&] { draw_curve(); }, "curve_default");
    for (int x : {40, 100, 160, 200, 280, 300})
        expect_curve_at(x, dsp::oberheim(0.0f), 1.0, 1000.0, 0.0);
    // The cutoff handle's dot sits on the curve at 1 kHz.
    const double xc = ref::freq2pos(1000.0);
    const double yc = ref::curve_y(dsp::oberheim(0.0f), 1.0, 1000.0, 0.0, xc, kScale);
    EXPECT_EQ(alpha(int(xc), int(yc)), 255);
    EXPECT_EQ(alpha(int(xc) + 3, int(yc) + 3), 255);

    params.cutoff.set_plain(300.0f);
    params.resonance.set_plain(0.8f);
    params.filter_type.set_plain(1.0f);
    params.gain.set_plain(2.0f);
    render([&] { draw_curve(); }, "curve_band");
    for (int x : {60, 100, 150, 200, 260})
        expect_curve_at(x, dsp::oberheim(1.0f), 2.0, 300.0, 0.8 * 1.997);
}

// A 1 kHz tone at 48 kHz: the line's highest point stands over 1 kHz, at the
// level of the loudest bin.
TEST_F(CurveScene, SpectrumPeaksAtTheTone) {
    ui::VisualizerState spectrum;
    zorvik_dsp::heap::Buffer<float> ring(1024);
    std::vector<float> tone(1024);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 48000.0));
    ring.push_slice(tone);
    render([&] { spectrum.draw({axis, white, ring, 48000.0f, 1.0f}); }, "spectrum_tone");

    int best_x = -1, best_y = kHeight;
    for (int x = 0; x < kWidth; ++x) {
        const int y = top_ink(x);
        if (y >= 0 && y < best_y) best_x = x, best_y = y;
    }
    EXPECT_NEAR(best_x, ref::freq2pos(1000.0), 3.0);
    float loudest = -1e9f;
    for (float v : spectrum.levels()) loudest = std::max(loudest, v);
    // At least as high as the loudest bin; the interpolation between bins may
    // overshoot it a little.
    EXPECT_LE(best_y, ref::gain2pos(loudest, kScale) + 1.0);
    EXPECT_GE(best_y, ref::gain2pos(loudest, kScale) - 6.0);
}

// The modulation fan: with a cutoff depth of two octaves and the panel open,
// faint curves reach up to 4 kHz, where the main curve has long left the
// canvas; with the panel closed that column stays empty.
TEST_F(CurveScene, ModulationFanShowsTheDepth) {
    params.cutoff_mod.set_plain(2.0f);
    const auto draw = [&](float panel) {
        curve.draw({axis, modulation, params, white, clear, 1.0f, panel, 4, false, false, true});
    };
    input.move(kWidth / 2.0f, float(ref::curve_y(dsp::oberheim(0.0f), 1.0, 1000.0, 0.0, ref::freq2pos(1000.0), kScale)));
    for (int i = 0; i < 8; ++i) render([&] { draw(1.0f); }, "curve_fan");
    EXPECT_GT(column_peak(380, 0, kHeight - 1), 0);
    render([&] { draw(0.0f); }, "curve_no_fan");
    EXPECT_EQ(column_peak(380, 0, kHeight - 1), 0);
}

// Guides: hairlines through the mouse, gapped around the level and frequency
// readouts; without the pointer in the window neither is drawn.
TEST_F(CurveScene, GuidesFollowTheMouse) {
    const auto draw = [&] { curve.draw({axis, modulation, params, white, clear, 1.0f, 0.0f, 0, false, true, true}); };
    input.move(200.0f, 150.0f);
    render(draw, "curve_guides");
    EXPECT_GT(alpha(200, 300), 100);  // the vertical hairline, x = 200.5
    EXPECT_GT(alpha(300, 150), 100);  // the horizontal one, y = 150.5
    input.leave();
    render(draw, "curve_guides_left");
    EXPECT_EQ(alpha(200, 300), 0);
    EXPECT_EQ(alpha(300, 150), 0);
}
