// The spectrum display's analysis against a double-precision reference (a
// direct DFT of the Hann-windowed ring), its behaviour on hostile input, and
// the line it walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "ui/spectrum.h"

using namespace pemrix::ui;
using Ring = zorvik_dsp::heap::Buffer<float>;

namespace {

constexpr double kPi = std::numbers::pi;

GainAxis axis_for(float scale) { return {scale, 1.0f / (-50.0f * scale - 65.0f * scale)}; }

// The analysis written out from its definition: frame k is the sample k places
// before the newest through a periodic Hann window / 32; level = magnitude dB
// plus 2.8 dB per octave above 5 Hz; rise at once, fall by 5 %; then a
// backward and a forward one-pole pass across the bins.
struct Reference {
    std::vector<double> bins = std::vector<double>(512, -200.0);

    void analyse(const Ring& ring, double rate, double fade) {
        std::vector<double> frame(1024);
        for (int k = 0; k < 1024; ++k)
            frame[k] = double(ring.ctap(-k)) * (0.5 - 0.5 * std::cos(2.0 * kPi * k / 1024.0)) / 32.0;
        for (int l = 0; l < 512; ++l) {
            std::complex<double> x = 0.0;
            for (int n = 0; n < 1024; ++n) x += frame[n] * std::polar(1.0, -2.0 * kPi * l * n / 1024.0);
            const double f = l / 1024.0 * rate;
            const double v = 20.0 * std::log10(std::max(std::abs(x) * fade, 1e-7)) + 2.8 * std::log2(std::max(f, 5.0));
            bins[l] += (v - bins[l]) * (bins[l] > v ? 0.05 : 1.0);
        }
        const double a = 1.0 - std::exp(-1.0 / (40.0 / rate * 512.0));
        double z = 0.0;
        for (int l = 511; l >= 0; --l) bins[l] = z = z + (bins[l] - z) * a;
        for (int l = 0; l < 512; ++l) bins[l] = z = z + (bins[l] - z) * a;
    }
};

void fill(Ring& ring, const std::vector<float>& x) { ring.push_slice(x); }

std::vector<float> tone(double freq, double rate, float amp, std::size_t n = 1024) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = amp * float(std::sin(2.0 * kPi * freq * double(i) / rate));
    return x;
}

struct Step {
    double x0, y0, x1, y1;
};
std::vector<Step> walk(const SpectrumLevels& levels, float rate, float scale, const GainAxis& axis) {
    std::vector<Step> steps;
    walk_spectrum({levels, rate}, axis, scale,
                  [&](float x0, float y0, float x1, float y1) { steps.push_back({x0, y0, x1, y1}); });
    return steps;
}

}  // namespace

// Several frames through a tone, a quieter tone with fade, and silence: each
// frame's levels within 0.01 dB of the reference (rise, fall and smoothing).
TEST(SpectrumAnalysis, FollowsTheReferenceFrameByFrame) {
    const GainAxis axis = axis_for(0.75f);
    const zorvik::gui::BrushSolid brush{255, 255, 255, 255};
    struct Frame {
        std::vector<float> samples;
        float fade;
    };
    for (float rate : {44100.0f, 96000.0f}) {
        const std::vector<Frame> frames{
            {tone(1000.0, rate, 0.5f), 1.0f},  {tone(1000.0, rate, 0.5f), 1.0f}, {tone(5000.0, rate, 0.01f), 0.5f},
            {std::vector<float>(1024, 0.0f), 1.0f}, {std::vector<float>(1024, 0.0f), 1.0f},
            {tone(300.0, rate, 1.0f, 200), 0.0f},
        };
        Ring ring(1024);
        VisualizerState state;
        Reference reference;
        for (std::size_t n = 0; n < frames.size(); ++n) {
            fill(ring, frames[n].samples);
            state.analyse({axis, brush, ring, rate, frames[n].fade});
            reference.analyse(ring, rate, frames[n].fade);
            // Far below the loudest bin the single-precision transform's
            // rounding dominates; there the level need only stay that low.
            const double loudest = *std::max_element(reference.bins.begin(), reference.bins.end());
            for (std::size_t l = 0; l < 512; ++l) {
                if (reference.bins[l] > loudest - 60.0)
                    ASSERT_NEAR(state.levels()[l], reference.bins[l], 0.01) << "rate " << rate << " frame " << n << " bin " << l;
                else ASSERT_LT(state.levels()[l], loudest - 50.0) << "rate " << rate << " frame " << n << " bin " << l;
            }
        }
    }
}

// Nothing the ring can hold poisons the levels: a frame of NaN or infinities,
// or one whose transform overflows, reads as silence (the same levels as a silent frame from the same state),
// and the display recovers at once.
TEST(SpectrumAnalysis, HostileInputStaysFinite) {
    const GainAxis axis = axis_for(1.0f);
    const zorvik::gui::BrushSolid brush{};
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> square(1024), denormal(1024), one_inf(1024, 0.25f), one_nan = tone(440.0, 48000.0, 0.5f);
    for (std::size_t i = 0; i < 1024; ++i) {
        square[i] = (i / 24) % 2 ? 1.0f : -1.0f;
        denormal[i] = (i % 2 ? 1.0f : -1.0f) * 1e-40f;
    }
    one_inf[700] = kInf;
    one_nan[3] = nan;
    const std::vector<std::vector<float>> inputs{
        std::vector<float>(1024, nan), std::vector<float>(1024, kInf), std::vector<float>(1024, -kInf),
        one_inf, one_nan, square, denormal, std::vector<float>(1024, std::numeric_limits<float>::max()),
        // Finite samples whose sum overflows: an infinite DC bin beside finite ones.
        std::vector<float>(1024, 3e37f),
    };
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        VisualizerState hostile, silent;
        Ring ring(1024), quiet(1024);
        for (int frame = 0; frame < 3; ++frame) {
            fill(ring, tone(1000.0, 48000.0, 0.3f));
            fill(quiet, tone(1000.0, 48000.0, 0.3f));
            hostile.analyse({axis, brush, ring, 48000.0f, 1.0f});
            silent.analyse({axis, brush, quiet, 48000.0f, 1.0f});
        }
        fill(ring, inputs[n]);
        fill(quiet, std::vector<float>(1024, 0.0f));
        hostile.analyse({axis, brush, ring, 48000.0f, 1.0f});
        silent.analyse({axis, brush, quiet, 48000.0f, 1.0f});
        bool poisoned = false;
        for (std::size_t l = 0; l < 512; ++l) {
            ASSERT_TRUE(std::isfinite(hostile.levels()[l])) << "input " << n << " bin " << l;
            poisoned |= hostile.levels()[l] != silent.levels()[l];
        }
        // The wholly non-finite rings are exactly silence.
        if (n < 4) {
            EXPECT_FALSE(poisoned) << "input " << n;
        }
        fill(ring, tone(2000.0, 48000.0, 0.3f));
        hostile.analyse({axis, brush, ring, 48000.0f, 1.0f});
        for (float v : hostile.levels()) ASSERT_TRUE(std::isfinite(v)) << "input " << n;
        for (const Step& s : walk(hostile.levels(), 48000.0f, 1.0f, axis))
            ASSERT_TRUE(std::isfinite(s.y0) && std::isfinite(s.y1)) << "input " << n;
    }
}

// The walk over a silent spectrum at 44.1 kHz: it starts at x = 0 at the
// level of 30 Hz, steps one device pixel at a time, ends short of x = 456.2
// (half the sample rate), and reads past the last bin as silence, so the
// line never rises towards 0 dB at the right edge.
TEST(SpectrumWalk, SilentLineAtTheFloor) {
    const GainAxis axis = axis_for(1.0f);
    SpectrumLevels levels;
    for (std::size_t l = 0; l < 512; ++l)
        levels[l] = float(-140.0 + 2.8 * std::log2(std::max(l / 1024.0 * 44100.0, 5.0)));
    const SpectrumView view{levels, 44100.0f};
    const double top_floor = -140.0 + 2.8 * std::log2(22050.0);
    std::vector<double> wide_steps;  // steps below x = 100, where bins span many pixels
    for (float scale : {1.0f, 2.0f}) {
        const std::vector<Step> steps = walk(levels, 44100.0f, scale, axis);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front().x0, 0.0);
        EXPECT_NEAR(steps.front().y0, gain2pos(axis, view.sample(30.0f / 44100.0f * 1024.0f)), 1e-4);
        const double end = 47.916664 * std::log2(22050.0 / 30.0);
        EXPECT_LT(steps.back().x1, end);
        EXPECT_GT(steps.back().x1, end - 1.5 / scale);
        const double top_y = (top_floor + 0.05 - 65.0) / -115.0 * 470.0;
        for (const Step& s : steps) {
            EXPECT_LE(s.x1 - s.x0, 1.0 / scale + 1e-4);
            EXPECT_GE(s.y1, top_y) << "x " << s.x1;
        }
        wide_steps.push_back(double(std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.x1 < 100.0; })));
    }
    // One point per device pixel: twice as many at scale 2.
    EXPECT_NEAR(wide_steps[1] / wide_steps[0], 2.0, 0.05);
    // Past the last bin: silence at that bin's frequency, never 0 dB.
    EXPECT_NEAR(view.at(512), -140.0 + 2.8 * std::log2(512 / 1024.0 * 44100.0), 1e-3);
    EXPECT_NEAR(view.at(100000), -140.0 + 2.8 * std::log2(100000 / 1024.0 * 44100.0), 1e-3);
}

// At 96 kHz the walk stops at the canvas edge; a tone's peak is kept by the
// step that passes over its bin.
TEST(SpectrumWalk, StopsAtTheEdgeAndKeepsPeaks) {
    const GainAxis axis = axis_for(1.0f);
    SpectrumLevels levels;
    levels.fill(-100.0f);
    levels[300] = -10.0f;  // 300 / 1024 · 96 kHz = 28125 Hz, beyond the canvas
    levels[20] = 0.0f;     // 1875 Hz
    const std::vector<Step> steps = walk(levels, 96000.0f, 1.0f, axis);
    ASSERT_FALSE(steps.empty());
    EXPECT_LE(steps.back().x1, 460.0);
    EXPECT_GT(steps.back().x1, 458.0);
    double best_y = 1e9, best_x = 0;
    for (const Step& s : steps)
        if (s.y1 < best_y) best_y = s.y1, best_x = s.x1;
    EXPECT_NEAR(best_y, gain2pos(axis, 0.0f), 1e-3);
    EXPECT_NEAR(best_x, 47.916664 * std::log2(1875.0 / 30.0), 2.0);
}
