#include "dsp/xsample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>


namespace {

using pemrix::dsp::Xsampler;
using zorvik_dsp::BlockBuffer;
using zorvik_dsp::BlockBufferMut;
using zorvik_dsp::BlockBufferRef;
using SideView = std::optional<BlockBufferRef<float>>;
using pemrix::ParamQuality;

// Reference model of the half-band stages, in double precision from the
// allpass coefficients alone: H(f) = ½ (A0(z²) + z⁻¹ A1(z²)) at z = e^(j2πf),
// f in cycles per sample of the higher rate, each chain a product of
// (c + z⁻¹) / (1 + c z⁻¹).
struct Design {
    std::vector<double> even;
    std::vector<double> odd;

    double gain(double f) const {
        const std::complex<double> z = std::polar(1.0, 2.0 * std::numbers::pi * f);
        const std::complex<double> z2inv = 1.0 / (z * z);
        auto chain = [&](const std::vector<double>& cs) {
            std::complex<double> a = 1.0;
            for (double c : cs) a *= (c + z2inv) / (1.0 + c * z2inv);
            return a;
        };
        return std::abs(0.5 * (chain(even) + chain(odd) / z));
    }
};
const Design kSteep{{0.0281433612, 0.220392153, 0.48197794, 0.71029222, 0.885004103},
                    {0.106663376, 0.350845695, 0.603311479, 0.803074241, 0.961551905}};
const Design kLight{{0.0411807783, 0.387024224}, {0.166560471, 0.741552949}};

double db(double a) { return 20.0 * std::log10(a); }

// A frequency in cycles per sample folded into [0, 0.5].
double fold(double f) {
    f -= std::floor(f);
    return f > 0.5 ? 1.0 - f : f;
}

struct Component {
    double freq;  // cycles per sample at the rate it is measured at
    double amplitude;
};

// Tones of unit amplitude at f (base-rate cycles per sample) after interpolation
// by 2^k: each stage turns a component g into g/2 and 1/2 − g/2 at twice the
// rate, scaled by the stage's gain there.
std::vector<Component> model_up(unsigned k, double f) {
    std::vector<Component> comps{{f, 1.0}};
    for (unsigned s = 0; s < k; ++s) {
        const Design& d = s == 0 ? kSteep : kLight;
        std::vector<Component> next;
        for (const Component& c : comps) {
            next.push_back({c.freq / 2, c.amplitude * d.gain(c.freq / 2)});
            next.push_back({0.5 - c.freq / 2, c.amplitude * d.gain(0.5 - c.freq / 2)});
        }
        comps = next;
    }
    return comps;
}

// A unit tone at f (oversampled-rate cycles per sample) after decimation by
// 2^k: each stage scales by its gain at the component and folds it to the
// halved rate.
Component model_down(unsigned k, double f) {
    Component c{f, 1.0};
    for (unsigned s = 0; s < k; ++s) {
        c.amplitude *= (s == 0 ? kSteep : kLight).gain(c.freq);
        c.freq = fold(2.0 * c.freq);
    }
    return c;
}

// Amplitude of the component at bin (cycles over the whole run) of x.
double amplitude_at_bin(const std::vector<double>& x, double bin) {
    std::complex<double> acc = 0.0;
    const double w = 2.0 * std::numbers::pi * bin / double(x.size());
    for (size_t i = 0; i < x.size(); ++i) acc += x[i] * std::polar(1.0, -w * double(i));
    return 2.0 * std::abs(acc) / double(x.size());
}

constexpr size_t kSub = 128;        // sub-block length of the runs
constexpr size_t kSettle = 8;       // sub-blocks run before measuring
constexpr size_t kMeasure = 16;     // sub-blocks measured (2048 base samples)
constexpr size_t kBase = kSub * kMeasure;

std::vector<double> tone(size_t n, double freq, size_t start = 0) {
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = std::cos(2.0 * std::numbers::pi * freq * double(start + i));
    return x;
}

// Runs a base-rate tone through up- and downsampling; returns the oversampled
// signal and the base-rate result of the measured sub-blocks. alias_tone, when
// set, replaces the oversampled signal with a unit tone at that frequency (in
// oversampled cycles per sample) before downsampling.
struct ToneRun {
    std::vector<double> oversampled;
    std::vector<double> out;
};
ToneRun run_tone(ParamQuality quality, double base_freq, double alias_tone = -1.0) {
    const size_t factor = pemrix::dsp::xsample::factor(quality);
    Xsampler xs(1);
    BlockBuffer<float> block(kSub, 1);
    ToneRun r;
    size_t os_pos = 0;
    for (size_t b = 0; b < kSettle + kMeasure; ++b) {
        const auto in = tone(kSub, base_freq, b * kSub);
        auto ch = block.as_mut().get_channel_mut(0);
        for (size_t i = 0; i < kSub; ++i) ch[i] = float(in[i]);
        xs.process(quality, block.as_mut(), std::nullopt, [&](BlockBufferMut<float> os, SideView side) {
            EXPECT_FALSE(side.has_value());
            ASSERT_EQ(os.samples(), kSub * factor);
            auto c = os.get_channel_mut(0);
            if (alias_tone >= 0.0) {
                const auto t = tone(c.size(), alias_tone, os_pos);
                for (size_t i = 0; i < c.size(); ++i) c[i] = float(t[i]);
            }
            if (b >= kSettle) r.oversampled.insert(r.oversampled.end(), c.begin(), c.end());
            os_pos += c.size();
        });
        if (b >= kSettle) r.out.insert(r.out.end(), ch.begin(), ch.end());
    }
    return r;
}

// The coefficient sets meet their stated design: flat passband, deep stopband.
TEST(Halfband, CoefficientSetsMeetTheirDesign) {
    struct Case {
        const Design* d;
        double flat_to, stop_from, stop_db;
    };
    for (const Case& c : {Case{&kSteep, 0.2375, 0.27, -120.0}, Case{&kLight, 0.125, 0.375, -100.0}}) {
        for (double f = 0.0; f <= 0.5; f += 1.0 / 4096) {
            const double g = db(c.d->gain(f));
            if (f <= c.flat_to) {
                EXPECT_NEAR(g, 0.0, 1e-4) << f;
            }
            if (f >= c.stop_from) {
                EXPECT_LT(g, c.stop_db) << f;
            }
        }
    }
}

// A unit impulse into a fresh 2× interpolator: output 2i is the even chain's
// impulse response at i, output 2i + 1 the odd chain's; the first two are the
// products of each chain's coefficients.
TEST(Halfband, InterpolatorImpulseResponseFollowsTheAllpassChains) {
    namespace hiir = zorvik_dsp::xsample::hiir;
    constexpr size_t n = 64;
    std::vector<float> in(n, 0.0f), out(2 * n);
    in[0] = 1.0f;
    hiir::State<5> st;
    hiir::interpolate<5, false>(hiir::kSteep, st, st, in.data(), in.data(), out.data(), out.data(), n);
    EXPECT_FLOAT_EQ(out[0], 0.00187923713f);
    EXPECT_FLOAT_EQ(out[1], 0.0174341779f);

    // Impulse response of a chain of (c + z⁻¹)/(1 + c z⁻¹) from its polynomials.
    auto chain_impulse = [](const std::vector<double>& cs) {
        std::vector<double> num{1.0}, den{1.0};
        for (double c : cs) {
            std::vector<double> nn(num.size() + 1, 0.0), dd(den.size() + 1, 0.0);
            for (size_t i = 0; i < num.size(); ++i) nn[i] += c * num[i], nn[i + 1] += num[i];
            for (size_t i = 0; i < den.size(); ++i) dd[i] += den[i], dd[i + 1] += c * den[i];
            num = nn, den = dd;
        }
        std::vector<double> h(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            double acc = i < num.size() ? num[i] : 0.0;
            for (size_t j = 1; j < den.size() && j <= i; ++j) acc -= den[j] * h[i - j];
            h[i] = acc;
        }
        return h;
    };
    const auto even = chain_impulse(kSteep.even);
    const auto odd = chain_impulse(kSteep.odd);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(out[2 * i], even[i], 2e-7) << i;
        EXPECT_NEAR(out[2 * i + 1], odd[i], 2e-7) << i;
    }
}

// Tones measured on the oversampler against the cascade model: the wanted
// component and every image after upsampling, and the level after the round
// trip. Components the model puts below −110 dB are only required to be there.
TEST(Xsampler, ImagesAndPassbandMatchTheCascade) {
    for (auto q : {ParamQuality::X2, ParamQuality::X4, ParamQuality::X8, ParamQuality::X16}) {
        const unsigned k = pemrix::dsp::xsample::factor_log2(q);
        const double factor = double(1u << k);
        for (double bin : {41.0, 205.0, 410.0, 615.0, 820.0, 921.0}) {  // up to 0.45 of the base rate
            const double f = bin / double(kBase);
            const ToneRun r = run_tone(q, f);
            for (const Component& c : model_up(k, f)) {
                const double measured = db(amplitude_at_bin(r.oversampled, c.freq * double(kBase) * factor));
                const double expected = db(c.amplitude);
                if (expected > -110.0) {
                    EXPECT_NEAR(measured, expected, 0.01) << "x" << factor << " tone " << f << " component " << c.freq;
                } else {
                    EXPECT_LT(measured, -110.0) << "x" << factor << " tone " << f << " component " << c.freq;
                }
                // The design's promise: images of an in-band tone are at least 100 dB down.
                if (c.freq * factor > 0.5 + 1e-9) {
                    EXPECT_LT(measured, -100.0);
                }
            }
            // The round trip: the wanted component going up, then down. The
            // passband is flat to 0.45 of the base rate at 2×; above that the
            // light stage's band edge takes the final step down, flat to 0.25.
            const double round_trip = model_up(k, f)[0].amplitude * model_down(k, f / factor).amplitude;
            const double level = db(amplitude_at_bin(r.out, bin));
            EXPECT_NEAR(level, db(round_trip), 1e-3) << "x" << factor << " tone " << f;
            if (f <= (k == 1 ? 0.45 : 0.25)) {
                EXPECT_NEAR(level, 0.0, 1e-3) << "x" << factor << " tone " << f;
            }
        }
    }
}

// Tones above the base band in the oversampled signal fold back on
// decimation, attenuated as the cascade predicts: at 2× the steep stage takes
// 0.55 of the base rate down by more than 120 dB; at 4× and above the final
// step uses the light set, so the same tone comes back only about 15 dB down.
TEST(Xsampler, AliasesMatchTheCascade) {
    struct Case {
        ParamQuality quality;
        double base_freq;  // of the tone in the oversampled signal, in base-rate cycles per sample
        double at_most_db;
    };
    const Case cases[] = {
        {ParamQuality::X2, 0.55, -120.0}, {ParamQuality::X2, 0.75, -120.0}, {ParamQuality::X4, 0.55, -10.0},
        {ParamQuality::X4, 1.3, -120.0},  {ParamQuality::X4, 1.9, -120.0},  {ParamQuality::X8, 0.55, -10.0},
        {ParamQuality::X8, 1.3, -100.0},  {ParamQuality::X8, 3.5, -120.0},  {ParamQuality::X16, 0.55, -10.0},
        {ParamQuality::X16, 7.0, -120.0},
    };
    for (const Case& c : cases) {
        const unsigned k = pemrix::dsp::xsample::factor_log2(c.quality);
        const double factor = double(1u << k);
        const double os_freq = c.base_freq / factor;
        const ToneRun r = run_tone(c.quality, 0.0, os_freq);
        const Component expected = model_down(k, os_freq);
        const double measured = db(amplitude_at_bin(r.out, expected.freq * double(kBase)));
        if (db(expected.amplitude) > -110.0) {
            EXPECT_NEAR(measured, db(expected.amplitude), 0.01) << "x" << factor << " tone " << c.base_freq;
        }
        EXPECT_LT(measured, c.at_most_db) << "x" << factor << " tone " << c.base_freq;
        if (c.quality != ParamQuality::X2 && c.base_freq == 0.55) {
            EXPECT_NEAR(measured, -15.0, 2.0) << "x" << factor;
        }
    }
}

// Silence after reset is exact zeros; a 128-sample sub-block at 16× fills the
// whole oversampled block.
TEST(Xsampler, ResetClearsEveryState) {
    Xsampler xs(2);
    BlockBuffer<float> block(kSub, 2);
    BlockBuffer<float> side(kSub, 1);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    auto fill = [&](bool noise) {
        for (size_t c = 0; c < 2; ++c)
            for (float& x : block.as_mut().get_channel_mut(c)) x = noise ? dist(rng) : 0.0f;
        for (float& x : side.as_mut().get_channel_mut(0)) x = noise ? dist(rng) : 0.0f;
    };
    fill(true);
    xs.process(ParamQuality::X16, block.as_mut(), side.as_ref(), [](BlockBufferMut<float> os, SideView sc) {
        EXPECT_EQ(os.samples(), 2048u);
        ASSERT_TRUE(sc.has_value());
        EXPECT_EQ(sc->samples(), 2048u);
        EXPECT_EQ(sc->channels(), 1u);
    });
    xs.reset();
    fill(false);
    xs.process(ParamQuality::X16, block.as_mut(), side.as_ref(), [](BlockBufferMut<float> os, SideView sc) {
        for (size_t c = 0; c < os.channels(); ++c)
            for (float x : os.get_channel(c)) ASSERT_EQ(x, 0.0f);
        for (float x : sc->get_channel(0)) ASSERT_EQ(x, 0.0f);
    });
    for (size_t c = 0; c < 2; ++c)
        for (float x : block.as_ref().get_channel(c)) EXPECT_EQ(x, 0.0f);
}

// A channel's samples do not depend on the channel it is paired with, nor on
// whether it runs alone: channels 0 (paired with 1) and 2 (alone) get the same
// input and give the same output.
TEST(Xsampler, PairedAndSingleChannelsAgree) {
    Xsampler xs(3);
    BlockBuffer<float> block(kSub, 3);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (auto q : {ParamQuality::X2, ParamQuality::X4, ParamQuality::X8, ParamQuality::X16}) {
        for (int rep = 0; rep < 3; ++rep) {
            auto ch = [&](size_t c) { return block.as_mut().get_channel_mut(c); };
            for (size_t i = 0; i < kSub; ++i) ch(0)[i] = ch(2)[i] = dist(rng), ch(1)[i] = dist(rng);
            xs.process(q, block.as_mut(), std::nullopt, [](BlockBufferMut<float> os, SideView) {
                for (size_t i = 0; i < os.samples(); ++i) ASSERT_EQ(os.get_channel(0)[i], os.get_channel(2)[i]);
            });
            for (size_t i = 0; i < kSub; ++i) ASSERT_EQ(ch(0)[i], ch(2)[i]) << int(q) << " " << i;
        }
    }
}

// Views that do not fit the allocated channels or the 2048-sample blocks stop.
TEST(XsamplerDeathTest, ViewsMustFit) {
    auto voice = [](BlockBufferMut<float>, SideView) {};
    EXPECT_DEATH(
        {
            Xsampler xs(1);
            BlockBuffer<float> block(kSub, 2);
            xs.process(ParamQuality::X2, block.as_mut(), std::nullopt, voice);
        },
        "assertion failed: range.end <= self.channels");
    EXPECT_DEATH(
        {
            Xsampler xs(1);
            BlockBuffer<float> block(kSub + 1, 1);
            xs.process(ParamQuality::X16, block.as_mut(), std::nullopt, voice);
        },
        "assertion failed: range.end <= self.length");
}

}  // namespace
