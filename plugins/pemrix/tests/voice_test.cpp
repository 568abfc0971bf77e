// The ladder voice against the analytic response of its structure (ladder_model.h).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/ladder.h"
#include "ladder_model.h"

namespace pemrix::dsp {
namespace {

using namespace ladder_model;

constexpr float host_rate = 44100.0f;
constexpr float os_factor = 4.0f;
constexpr double os_rate = 176400.0;
constexpr std::size_t block = 2048;

struct Voice {
    LadderState<float> state{};
    Nonlin nonlin;
    std::vector<Modulated> records;
    ParamDistortion kind;
    float mix;

    Voice(const ModTargets& t, ParamDistortion k = ParamDistortion::Clean, float m = 1.0f, float os = os_factor)
        : records(block, Modulated::build(t, {1.0f / host_rate, 1.0f / os, m, k})), kind(k), mix(m) {
        nonlin.init(host_rate);
    }
    bool run(std::span<float> x) {
        bool ok = true;
        for (std::size_t i = 0; i < x.size(); i += block)
            ok &= run_ladder(x.subspan(i, std::min(block, x.size() - i)), records, state, nonlin, kind, mix);
        return ok;
    }
    std::vector<float> run(std::vector<float> x) {
        run(std::span<float>(x));
        return x;
    }
};

ModTargets targets(float cutoff, float u, float morph, float gain = 1.0f, float drive = 1.0f) {
    return {cutoff, u, drive, gain, morph};
}

// Impulse-response spectra at DC, in the pass and stop bands and at the cutoff.
TEST(Voice, ResponseMatchesTheLadderTransferFunction) {
    const ResponseCase cases[] = {
        {"LP24", 0.0f, lp24, 0.0f, 1000.0f},   {"LP24", 0.0f, lp24, 0.9f, 1000.0f},
        {"LPBP", 0.5f, lpbp, 0.5f, 2000.0f},   {"Band", 1.0f, band, 0.0f, 1000.0f},
        {"Band", 1.0f, band, 0.9f, 3000.0f},   {"HPBP", 1.5f, hpbp, 0.3f, 1000.0f},
        {"HP24", 2.0f, hp24, 0.0f, 1000.0f},   {"HP24", 2.0f, hp24, 0.9f, 500.0f},
        {"HP12", 2.5f, hp12, 0.7f, 1000.0f},   {"HP6", 2.75f, hp6, 0.0f, 1000.0f},
        {"Peak", 3.0f, peak, 0.0f, 1000.0f},   {"Peak", 3.0f, peak, 0.9f, 8000.0f},
        {"LP6", 3.25f, lp6, 0.0f, 1000.0f},    {"LP12", 3.5f, lp12, 0.9f, 1000.0f},
        // Gain and dry/wet mix.
        {"LP24", 0.0f, lp24, 0.5f, 1000.0f, 2.0f, 0.5f},
        // The morph axis is cyclic.
        {"LP24", 8.0f, lp24, 0.5f, 1000.0f},   {"HP24", -2.0f, hp24, 0.5f, 1000.0f},
        {"Peak", -1.0f, peak, 0.5f, 1000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.morph << ", resonance " << c.resonance);
        Voice v(targets(c.cutoff, c.resonance, c.morph, c.gain), ParamDistortion::Clean, c.mix);
        const auto h = v.run(impulse(1 << 16));
        // Decayed: the truncated impulse response stands for the whole.
        ASSERT_LT(std::fabs(h.back()), 1e-9f);
        // Single-precision rounding of a tap sum grows with its weights.
        double weight = 0.0;
        for (double m : c.taps) weight += std::fabs(m);
        for (double f : {0.0, c.cutoff / 8.0, c.cutoff / 2.0, double(c.cutoff), c.cutoff * 2.0, c.cutoff * 8.0}) {
            const cd want = response(f, os_rate, c.cutoff, c.resonance, c.taps, c.gain * c.mix, c.mix);
            const cd got = dft_at(h, f, os_rate);
            EXPECT_NEAR(std::abs(got - want), 0.0, 1e-3 * std::abs(want) + 2e-6 * weight) << "at " << f << " Hz";
        }
    }
}

// The cutoff maps to the one-pole gain g = pi w + 10.335426 w^3; the ladder's
// digital cutoff, where tan(omega / 2) = g and each stage is at -3 dB, is
// where the four-pole low-pass reads -12.04 dB. Close to the asked cutoff
// while w is small.
TEST(Voice, CutoffMapsAcrossTheRange) {
    for (float cutoff : {20.0f, 200.0f, 2000.0f, 10000.0f, 20000.0f, 40000.0f}) {
        SCOPED_TRACE(cutoff);
        Voice v(targets(cutoff, 0.0f, 0.0f));
        const auto h = v.run(impulse(1 << 17));
        const double f_digital = digital_cutoff(cutoff, os_rate);
        EXPECT_NEAR(db(std::abs(dft_at(h, f_digital, os_rate))), db(0.25), 0.01);
        if (cutoff <= 20000.0f) {
            EXPECT_NEAR(f_digital / cutoff, 1.0, 0.01);
        }
    }
    // 48 kHz at 2x 44.1 kHz lies above Nyquist: the cutoff is held at 0.499 of the rate.
    const Modulated top = Modulated::build(targets(48000.0f, 0.0f, 0.0f), {1.0f / host_rate, 0.5f, 1.0f, {}});
    const double g = pi * 0.499 + 10.335426 * 0.499 * 0.499 * 0.499;
    EXPECT_NEAR(top.g_pow[0], g / (1.0 + g), 1e-6);
}

TEST(Voice, FourPoleLowPassHasUnityGainAtDc) {
    for (float u : {0.0f, 0.5f, 0.95f}) {
        Voice v(targets(300.0f, u, 0.0f));
        const auto y = v.run(std::vector<float>(1 << 17, 1.0f));
        EXPECT_NEAR(y.back(), 1.0f, 1e-4f) << "resonance " << u;
    }
}

// The loop gain 2u F reaches -1 only at the cutoff, where F = -1/2, and only
// at u = 1: there the linear ladder rings forever at its digital cutoff; below
// it the ringing dies away.
TEST(Voice, SelfOscillatesAtFullResonance) {
    const float cutoff = 1000.0f;
    const double f_digital = digital_cutoff(cutoff, os_rate);
    for (float u : {0.9f, 1.0f}) {
        Voice v(targets(cutoff, u, 0.0f));
        auto y = v.run(impulse(1 << 18));
        const double early = peak_of(std::span(y).subspan(4096, 4096));
        const double late = peak_of(std::span(y).last(8192));
        if (u < 1.0f) {
            EXPECT_LT(late, 1e-12 * early);
            continue;
        }
        EXPECT_NEAR(late / early, 1.0, 0.01);
        EXPECT_NEAR(tone_frequency(y, 65536, os_rate) / f_digital, 1.0, 0.002);
    }
}

// A sine at the cutoff feeds the self-oscillating loop. The linear ladder
// grows without bound; a character that bounds y0 bounds the four-pole output
// by its compensation P times its curve's peak (each stage's impulse response
// here is positive with unit sum). Subtle bounds the feedback difference
// instead: |y0| <= (|w| + 2) norm. Each still resonates well above the
// 0.25 P amp the ladder gives at its cutoff without resonance.
TEST(Voice, SaturationBoundsTheResonance) {
    const float cutoff = 1000.0f, amp = 0.1f;
    const double G = warp(cutoff, os_rate) / (1.0 + warp(cutoff, os_rate));
    const double d = std::pow(G, 4) + std::pow(1.0 - G, 4);
    const double warm_peak = 2.0333333 / std::sqrt(std::pow(2.0333333 - 1.2, 2) + 1.0);
    struct Case {
        ParamDistortion kind;
        double p;      // compensation at drive 1
        double bound;  // of the output
    };
    const Case cases[] = {
        {ParamDistortion::Subtle, 1.0, (amp + 2.0) / (1.0 + 2.0 * d)},
        {ParamDistortion::Heavy, std::sqrt(1.25), std::sqrt(1.25)},
        {ParamDistortion::Warm, std::sqrt(1.49), std::sqrt(1.49) * warm_peak},
        {ParamDistortion::Fuzz, 3.0, 3.0},
        {ParamDistortion::Fold, 0.5 / std::sin(1.0), 0.5 / std::sin(1.0)},
    };
    const std::size_t n = 1 << 18;
    const auto x = sine(n, cutoff, os_rate, amp);

    Voice clean(targets(cutoff, 1.0f, 0.0f));
    EXPECT_GT(peak_of(clean.run(x)), 100.0 * amp);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Voice v(targets(cutoff, 1.0f, 0.0f), c.kind);
        const auto y = v.run(x);
        EXPECT_LE(peak_of(y), c.bound);
        EXPECT_GT(peak_of(std::span(y).last(8192)), 2.0 * 0.25 * c.p * amp);
    }
}

// Free ringing at u = 1 after a burst. Curves with unit slope at 0 (Subtle,
// Heavy, Fold) keep ringing at a level that no longer depends on how hard the
// loop was hit; Warm (slope 1/sqrt(2.44)) and Chew (slope 1/2) damp it away.
TEST(Voice, SaturationShapesTheFreeRinging) {
    const float cutoff = 1000.0f;
    auto ring = [&](ParamDistortion kind, float amp) {
        Voice v(targets(cutoff, 1.0f, 0.0f), kind);
        auto x = sine(400, cutoff, os_rate, amp);
        x.resize(1 << 18, 0.0f);
        v.run(std::span<float>(x));
        return peak_of(std::span(x).last(8192));
    };
    for (auto kind : {ParamDistortion::Subtle, ParamDistortion::Heavy, ParamDistortion::Fold}) {
        const double soft = ring(kind, 0.01f), hard = ring(kind, 1.0f);
        EXPECT_GT(soft, 1e-4) << int(kind);
        EXPECT_NEAR(hard / soft, 1.0, 0.05) << int(kind);
    }
    for (auto kind : {ParamDistortion::Warm, ParamDistortion::Chew}) EXPECT_LT(ring(kind, 1.0f), 1e-20) << int(kind);
    const double clean = ring(ParamDistortion::Clean, 1.0f);
    EXPECT_NEAR(ring(ParamDistortion::Clean, 0.01f) / clean, 0.01, 1e-4);
}

constexpr ParamDistortion all_kinds[] = {ParamDistortion::Clean, ParamDistortion::Subtle, ParamDistortion::Heavy,
                                         ParamDistortion::Warm,  ParamDistortion::Fuzz,   ParamDistortion::Chew,
                                         ParamDistortion::Fold};

TEST(Voice, SilenceInGivesExactSilenceOut) {
    for (auto kind : all_kinds)
        for (float morph : {0.0f, 2.0f, 3.0f, 1.3f}) {
            Voice v(targets(700.0f, 1.0f, morph, 3.0f, 20.0f), kind);
            const auto y = v.run(std::vector<float>(4096, 0.0f));
            for (float s : y) ASSERT_EQ(s, 0.0f) << int(kind) << " at " << morph;
            for (float s : v.state) ASSERT_EQ(s, 0.0f);
        }
}

TEST(Voice, MixZeroPassesTheInputUnchanged) {
    const auto x = noise(4096, 2.0f);
    for (auto kind : all_kinds) {
        Voice v(targets(700.0f, 0.8f, 1.7f, 5.0f, 10.0f), kind, 0.0f);
        EXPECT_EQ(v.run(x), x) << int(kind);
    }
}

// A non-finite sample, or a signal that overflows the loop, resets the channel
// instead of holding it at NaN; the next block runs as from a fresh channel.
TEST(Voice, NonFiniteStateResetsTheChannel) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f};
    const auto after = noise(block, 0.5f);
    for (auto kind : all_kinds)
        for (float b : bad) {
            SCOPED_TRACE(testing::Message() << int(kind) << " with " << b);
            Voice v(targets(700.0f, 1.0f, 0.0f), kind);
            auto x = noise(block, 0.5f);
            x[100] = b;
            const bool ok = v.run(std::span<float>(x));
            if (ok) {
                // Only a character that saturates before the stages can swallow an overflow.
                EXPECT_TRUE(std::isfinite(b));
                continue;
            }
            for (float s : x) ASSERT_EQ(s, 0.0f);
            Voice fresh(targets(700.0f, 1.0f, 0.0f), kind);
            EXPECT_EQ(v.run(after), fresh.run(after));
        }
}

TEST(VoiceDeathTest, MoreSamplesThanRecordsStops) {
    std::vector<float> x(block + 1, 0.0f);
    Voice v(targets(700.0f, 0.0f, 0.0f));
    EXPECT_DEATH(run_ladder(x, v.records, v.state, v.nonlin, v.kind, v.mix),
                 "assertion failed: range.end <= self.length");
}

TEST(Voice, CleanIgnoresTheDrive) {
    const auto x = noise(4096, 1.0f);
    Voice soft(targets(700.0f, 0.7f, 0.6f, 1.0f, 0.1f)), hard(targets(700.0f, 0.7f, 0.6f, 1.0f, 60.0f));
    EXPECT_EQ(soft.run(x), hard.run(x));
}

// Subtle only shapes the resonance feedback, which resonance 0 multiplies by 0;
// its drive and compensation cancel.
TEST(Voice, SubtleWithoutResonanceIsClean) {
    const auto x = noise(4096, 1.0f);
    Voice clean(targets(700.0f, 0.0f, 1.2f)), subtle(targets(700.0f, 0.0f, 1.2f, 1.0f, 7.0f), ParamDistortion::Subtle);
    const auto a = clean.run(x), b = subtle.run(x);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-5f * (1.0f + std::fabs(a[i])));
}


// Four channels as the lanes of one vector, sharing each sample's record, give
// the samples of four scalar channels.
TEST(Voice, LanesOverChannelsMatchOneChannelAtATime) {
    constexpr std::size_t n = 1024;
    std::array<std::vector<float>, 4> ch;
    for (std::size_t c = 0; c < 4; ++c) ch[c] = noise(n, 0.3f * float(c + 1));
    constexpr float mix = 0.7f, dry = 1.0f - mix;
    std::vector<Modulated> records(n);
    for (auto kind : all_kinds) {
        SCOPED_TRACE(int(kind));
        for (std::size_t i = 0; i < n; ++i) {
            const auto t = modulate({800.0f, 0.6f, 3.0f, 1.0f, 0.0f}, {2.0f, 0.4f, 6.0f, 0.0f, 3.0f}, float(i) / float(n));
            records[i] = Modulated::build(t, {1.0f / host_rate, 0.25f, mix, kind});
        }
        Nonlin nl;
        nl.init(host_rate);
        std::vector<F32x4> io(n);
        for (std::size_t i = 0; i < n; ++i) io[i] = F32x4::set(ch[0][i], ch[1][i], ch[2][i], ch[3][i]);
        LadderState<F32x4> s{};
        F32x4 env = F32x4::zero();
        with_distortion(kind, [&](auto k) {
            ladder_loop<k()>(s, env, nl.env_coeff, records.data(), io.data(), io.size(), dry);
        });
        for (std::size_t c = 0; c < 4; ++c) {
            LadderState<float> sc{};
            Nonlin one;
            one.init(host_rate);
            auto y = ch[c];
            run_ladder(y, records, sc, one, kind, mix);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(io[i].to_array()[c], y[i]) << "channel " << c << " sample " << i;
        }
    }
}

}  // namespace
}  // namespace pemrix::dsp
