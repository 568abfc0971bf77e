#include "dsp/limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using pemrix::dsp::DcBlocker;
using pemrix::dsp::DcCoeffs;
using pemrix::dsp::Limiter;
using pemrix::dsp::run_channel_post;

constexpr float kRate = 44100.0f;
using pemrix::ParamDistortion;
constexpr auto kClean = ParamDistortion::Clean, kWarm = ParamDistortion::Warm, kFuzz = ParamDistortion::Fuzz,
               kChew = ParamDistortion::Chew, kFold = ParamDistortion::Fold;

TEST(DcBlocker, CoefficientsFor20Hz) {
    const DcCoeffs k = DcCoeffs::for_rate(kRate);
    EXPECT_NEAR(k.g, 701.8728f, 2e-3f);
    EXPECT_NEAR(k.a, 2.025403e-06f, 1e-11f);
    EXPECT_NEAR(k.b, 0.0014215753f, 1e-9f);
    // The values before the first initialisation are those of 44100 Hz.
    const DcCoeffs initial;
    EXPECT_NEAR(initial.g, k.g, 2e-3f);
    EXPECT_NEAR(initial.a, k.a, 1e-11f);
    EXPECT_NEAR(initial.b, k.b, 1e-9f);
    // G approximates cot(π · 20 / rate).
    for (float rate : {22050.0f, 44100.0f, 96000.0f, 192000.0f})
        EXPECT_NEAR(DcCoeffs::for_rate(rate).g / (1.0 / std::tan(std::numbers::pi * 20.0 / rate)), 1.0, 2e-3) << rate;
}

// Steady-state gain at f: a second-order highpass with Q = 2/π whose corner is
// the one G prewarps, through the bilinear transform: with Ω = G tan(π f / rate),
// |H| = Ω² / √((1 − Ω²)² + (Ω / Q)²). Measured by correlating a sine over whole
// cycles after the transient has gone.
TEST(DcBlocker, ResponseFollowsTheSecondOrderHighpass) {
    const DcCoeffs k = DcCoeffs::for_rate(kRate);
    struct Case {
        double freq, stated_db;
    };
    for (const Case c : {Case{5.0, -24.0}, Case{10.0, -12.8}, Case{20.0, -3.9}, Case{40.0, -0.7}, Case{1000.0, 0.0}}) {
        const double w = 2.0 * std::numbers::pi * c.freq / kRate;
        const size_t settle = size_t(kRate), period = size_t(kRate / c.freq);
        const size_t measure = period * size_t(std::ceil(kRate / double(period)));
        std::vector<float> x(settle + measure);
        for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(w * double(i)));
        DcBlocker dc;
        for (size_t i = 0; i < x.size(); i += 128) dc.process(std::span(x).subspan(i, std::min<size_t>(128, x.size() - i)), k);
        double re = 0.0, im = 0.0;
        for (size_t i = settle; i < x.size(); ++i) re += x[i] * std::sin(w * double(i)), im += x[i] * std::cos(w * double(i));
        const double measured = 20.0 * std::log10(2.0 * std::hypot(re, im) / double(measure));

        const double omega = double(k.g) * std::tan(std::numbers::pi * c.freq / kRate);
        const double q = 2.0 / std::numbers::pi;
        const double expected = 20.0 * std::log10(omega * omega / std::hypot(1.0 - omega * omega, omega / q));
        EXPECT_NEAR(measured, expected, 0.01) << c.freq << " Hz";
        // The levels as usually quoted, to a tenth of a dB (−24.2 at 5 Hz).
        EXPECT_NEAR(measured, c.stated_db, 0.25) << c.freq << " Hz";
    }
}

// Only "Warm", "Fuzz" and "Chew" run the blocker: a DC offset decays to zero
// for them and passes unchanged for the others, whose state waits untouched.
TEST(DcBlocker, RunsOnlyForTheAsymmetricCharacters) {
    const DcCoeffs k = DcCoeffs::for_rate(kRate);
    for (int i = 0; i < 7; ++i) {
        const auto d = ParamDistortion(i);
        DcBlocker dc;
        Limiter lim;
        std::vector<float> x(128);
        float last = 0.0f;
        for (int block = 0; block < 2000; ++block) {
            std::fill(x.begin(), x.end(), 0.5f);
            run_channel_post(x, dc, lim, k, 0.0f, d, false);
            last = x.back();
        }
        if (d == kWarm || d == kFuzz || d == kChew) {
            EXPECT_LT(std::fabs(last), 1e-4f) << i;
            EXPECT_GT(dc.magnitude(), 0.4f) << "the integrator holds the offset";
        } else {
            EXPECT_EQ(last, 0.5f) << i;
            EXPECT_EQ(dc.magnitude(), 0.0f) << i;
        }
    }
    // A silent input after the offset still produces a decaying tail while
    // the state is not zero.
    DcBlocker dc;
    Limiter lim;
    std::vector<float> x(128, 0.5f);
    for (int i = 0; i < 100; ++i) std::fill(x.begin(), x.end(), 0.5f), run_channel_post(x, dc, lim, k, 0.0f, kWarm, false);
    std::fill(x.begin(), x.end(), 0.0f);
    run_channel_post(x, dc, lim, k, 0.0f, kWarm, false);
    EXPECT_LT(x[0], -0.1f);
}

TEST(Limiter, ReleaseCoefficientIs200Ms) {
    // 1 − e^(−1/t) in single precision loses a few digits to cancellation.
    EXPECT_NEAR(Limiter::calculate_coeff(kRate) / (1.0 - std::exp(-1.0 / 8820.0)), 1.0, 1e-4);
}

// Constant 2.0: the first sample comes out at full scale with gain 0.5 at once;
// then the input drops to 0.5 and the gain recovers with the 200 ms one-pole:
// e(n) = 1 − 0.5 (1 − k)^n, the output 0.5 · e.
TEST(Limiter, InstantAttackAndOnePoleRelease) {
    const float k = Limiter::calculate_coeff(kRate);
    Limiter lim;
    std::vector<float> x(64, 2.0f);
    lim.process(x, k);
    for (float y : x) EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(lim.envelope, 0.5f);
    EXPECT_EQ(lim.display, 0.5f);

    std::vector<float> quiet(8820, 0.5f);
    lim.process(quiet, k);
    for (size_t n : {size_t(1), size_t(100), size_t(4410), size_t(8820)}) {
        const double e = 1.0 - 0.5 * std::pow(1.0 - double(k), double(n));
        EXPECT_NEAR(quiet[n - 1], 0.5 * e, 2e-5) << n;
    }
    // The display follows the envelope through the same one-pole:
    // 1 − d(n) = 0.5 (1 − k)^n (1 + n k), so d(8820) ≈ 1 − 1/e.
    EXPECT_NEAR(lim.envelope, 1.0 - 0.5 / std::numbers::e, 1e-4);
    EXPECT_NEAR(lim.display, 1.0 - 0.5 * std::pow(1.0 - double(k), 8820.0) * (1.0 + 8820.0 * double(k)), 1e-4);

    // Within ±1.0 nothing changes once recovered; NaN passes and counts as quiet.
    Limiter fresh;
    std::vector<float> in{0.25f, -1.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), -0.75f};
    std::vector<float> out = in;
    fresh.process(out, k);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);
    EXPECT_EQ(out[2], in[2]);
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_EQ(out[4], in[4]);
    EXPECT_EQ(fresh.envelope, 1.0f);
    EXPECT_EQ(fresh.display, 1.0f);
}

// With safety on no output sample exceeds 1.0 in magnitude, whatever the
// input: a self-oscillating filter's sine growing to 1e4, full-scale and loud
// square waves, spikes after a long recovery, and (the fixture that shows the
// rounding fault of stepping the envelope by a coefficient of 1) a sweep over
// the float magnitudes above 1 of both signs. Each runs through the post stage
// with and without the DC blocker, and through the limiter alone, as the
// channel a one-channel mode leaves unfiltered.
TEST(Limiter, NoSampleAboveFullScale) {
    const DcCoeffs dck = DcCoeffs::for_rate(kRate);
    const float k = Limiter::calculate_coeff(kRate);
    std::vector<std::vector<float>> signals;
    {
        std::vector<float> s(44100);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(std::pow(1e4, double(i) / double(s.size())) * std::sin(2.0 * std::numbers::pi * 3000.0 * double(i) / kRate));
        signals.push_back(s);
    }
    for (float level : {1.0f, 8.0f, 1000.0f}) {
        std::vector<float> s(8192);
        for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 50) % 2 ? level : -level;
        signals.push_back(s);
    }
    {
        std::vector<float> s(20000, 0.1f);
        for (size_t i = 0; i < s.size(); i += 997) s[i] = i % 2 ? 100.5f : -3e7f;
        signals.push_back(s);
    }
    {
        std::vector<float> s;
        for (uint32_t bits = std::bit_cast<uint32_t>(1.0f); bits < std::bit_cast<uint32_t>(3e38f); bits += 1237)
            s.push_back(bits % 2 ? std::bit_cast<float>(bits) : -std::bit_cast<float>(bits));
        signals.push_back(s);
    }
    for (const auto& signal : signals) {
        for (int path = 0; path < 3; ++path) {
            DcBlocker dc;
            Limiter lim;
            std::vector<float> x = signal;
            for (size_t i = 0; i < x.size(); i += 128) {
                auto block = std::span(x).subspan(i, std::min<size_t>(128, x.size() - i));
                if (path == 2) {
                    lim.run(block, k, true);
                } else {
                    run_channel_post(block, dc, lim, dck, k, path == 0 ? kClean : kWarm, true);
                }
            }
            for (size_t i = 0; i < x.size(); ++i) ASSERT_LE(std::fabs(x[i]), 1.0f) << "path " << path << " sample " << i;
        }
    }
}

// Safety off: loud input passes unchanged and the meter shows no reduction,
// also right after a reduction.
TEST(Limiter, OffPassesLoudInput) {
    const DcCoeffs dck = DcCoeffs::for_rate(kRate);
    const float k = Limiter::calculate_coeff(kRate);
    DcBlocker dc;
    Limiter lim;
    std::vector<float> x(128, 4.0f);
    run_channel_post(x, dc, lim, dck, k, kFold, true);
    EXPECT_EQ(lim.envelope, 0.25f);
    std::vector<float> loud(128);
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = i % 2 ? 7.5f : -3.25f;
    std::vector<float> y = loud;
    run_channel_post(y, dc, lim, dck, k, kFold, false);
    EXPECT_EQ(y, loud);
    EXPECT_EQ(lim.envelope, 1.0f);
    EXPECT_EQ(lim.display, 1.0f);
}

}  // namespace

namespace {

// The per-sample formula, one channel, written out in full.
void limit_reference(std::vector<float>& x, float& e, float& d, float k) {
    for (float& v : x) {
        const float target = 1.0f / std::fmax(std::fabs(v), 1.0f);
        e = target < e ? target : e + (target - e) * k;
        d = e < d ? e : d + (e - d) * k;
        v = std::clamp(v * e, -1.0f, 1.0f);
    }
}

// Blocks the limiter may shortcut (nothing above full scale while both gains
// sit at 1.0, or just below it where a release step no longer moves them)
// and blocks it must run, for one channel and for two to four channels side
// by side: every sample and both gains match the formula bit for bit. The
// signal: quiet noise, a loud burst, a long quiet recovery, a NaN, again loud.
TEST(Limiter, ShortcutsAndLanesMatchTheFormula) {
    const float k = Limiter::calculate_coeff(48000.0f);
    for (size_t channels : {size_t(1), size_t(2), size_t(3), size_t(4)}) {
        SCOPED_TRACE(channels);
        std::vector<Limiter> lim(channels);
        std::vector<float> e(channels, 1.0f), d(channels, 1.0f);
        uint32_t seed = 7;
        int at_one = 0, stuck = 0;
        for (int block = 0; block < 3000; ++block) {
            const bool loud = (block >= 40 && block < 44) || block == 2990;
            std::vector<std::vector<float>> x(channels, std::vector<float>(128)), ref;
            for (size_t c = 0; c < channels; ++c)
                for (float& v : x[c]) {
                    seed = seed * 1664525u + 1013904223u;
                    v = (loud && c != 1 ? 3.0f : 0.9f) * (float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f);
                }
            if (block == 2000) x[0][5] = std::numeric_limits<float>::quiet_NaN();
            ref = x;
            if (lim[0].holds(x[0], k)) ++(lim[0].envelope == 1.0f ? at_one : stuck);
            std::vector<Limiter*> lp;
            std::vector<float*> xp;
            for (size_t c = 0; c < channels; ++c) {
                limit_reference(ref[c], e[c], d[c], k);
                lp.push_back(&lim[c]);
                xp.push_back(x[c].data());
            }
            if (channels == 1) lim[0].process(x[0], k);
            else pemrix::dsp::limit_channels(lp.data(), xp.data(), channels, 128, k);
            for (size_t c = 0; c < channels; ++c) {
                for (size_t i = 0; i < 128; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(x[c][i]), std::bit_cast<uint32_t>(ref[c][i])) << block << " " << c << " " << i;
                ASSERT_EQ(lim[c].envelope, e[c]) << block;
                ASSERT_EQ(lim[c].display, d[c]) << block;
            }
        }
        // Both shortcuts were taken: before the burst, and once the recovery
        // had left the gain stuck just below 1.
        EXPECT_GT(at_one, 0);
        EXPECT_GT(stuck, 0);
    }
}

}  // namespace

namespace {

// Two to four channels side by side give each channel's own DC blocker output.
TEST(DcBlocker, LanesMatchOneChannelAtATime) {
    const DcCoeffs k = DcCoeffs::for_rate(48000.0f);
    for (size_t channels : {size_t(2), size_t(3), size_t(4)}) {
        std::vector<DcBlocker> lanes(channels), single(channels);
        uint32_t seed = 3;
        for (int block = 0; block < 20; ++block) {
            std::vector<std::vector<float>> x(channels, std::vector<float>(37));
            for (size_t c = 0; c < channels; ++c)
                for (float& v : x[c]) {
                    seed = seed * 1664525u + 1013904223u;
                    v = 0.3f * float(c + 1) + float(seed >> 8) / float(1 << 24);
                }
            auto ref = x;
            std::vector<DcBlocker*> dp;
            std::vector<float*> xp;
            for (size_t c = 0; c < channels; ++c) {
                single[c].process(ref[c], k);
                dp.push_back(&lanes[c]);
                xp.push_back(x[c].data());
            }
            pemrix::dsp::dc_block_channels(dp.data(), xp.data(), channels, 37, k);
            ASSERT_EQ(x, ref) << channels << " " << block;
            for (size_t c = 0; c < channels; ++c) {
                ASSERT_EQ(lanes[c].s0, single[c].s0);
                ASSERT_EQ(lanes[c].s1, single[c].s1);
            }
        }
    }
}

}  // namespace
