#include "dsp/modulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using pemrix::ParamModulator;
using pemrix::dsp::ModTargets;
using pemrix::dsp::ModulatorSource;
using zorvik_dsp::BlockBuffer;
using zorvik_dsp::BlockBufferRef;

// The record remembers what it was built from.
struct Record {
    ModTargets t;
    float serial;
};
using Mod = pemrix::dsp::Modulator<Record>;

bool same(const ModTargets& a, const ModTargets& b) {
    return a.cutoff == b.cutoff && a.resonance == b.resonance && a.drive == b.drive && a.gain == b.gain &&
           a.morph == b.morph;
}

constexpr ModTargets kBase{1000.0f, 0.5f, 1.0f, 1.0f, 1.0f};
constexpr ModTargets kNoDepth{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// A modulator with its blocks and a builder that numbers its builds.
struct Fixture {
    std::unique_ptr<Mod> mod = std::make_unique<Mod>();
    BlockBuffer<float> main{Mod::kCapacity, 2};
    BlockBuffer<float> side{Mod::kCapacity, 1};
    float builds = 0.0f;

    void configure(ModulatorSource src, float amount, ModTargets depth = kNoDepth, ModTargets base = kBase) {
        mod->set_modulator(src, base, depth, amount);
    }
    // Runs n samples; returns the CV.
    std::vector<float> run(size_t n, bool with_side = true) {
        auto build = [&](const ModTargets& t) { return Record{t, builds++}; };
        std::optional<BlockBufferRef<float>> sc;
        if (with_side) sc = side.as_ref().range_samples(n);
        mod->run(main.as_ref().range_samples(n), sc, build);
        const auto cv = mod->query_cv();
        return {cv.begin(), cv.end()};
    }
    void fill_main(float v) {
        for (size_t c = 0; c < 2; ++c) std::fill_n(main.as_mut().get_channel_mut(c).data(), Mod::kCapacity, v);
    }
    void fill_side(float v) { std::fill_n(side.as_mut().get_channel_mut(0).data(), Mod::kCapacity, v); }
};

// The band-limited step correction written piecewise.
double residual(double t) {
    if (t >= 0.0 && t <= 1.0) return -(1.0 - t) * (1.0 - t);
    if (t < 0.0 && t >= -1.0) return (1.0 + t) * (1.0 + t);
    return 0.0;
}

double wave(ParamModulator kind, double before, double after, double dt) {
    switch (kind) {
        case ParamModulator::Sine: return 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * before);
        case ParamModulator::Triangle: return 1.0 - 2.0 * std::fabs(before - 0.5);
        case ParamModulator::Saw: return 0.5 * (2.0 * after - 1.0 - residual(after / dt)) + 0.5;
        default: {
            const double s = after < 0.5 ? 1.0 : -1.0;
            const double q = after < 0.5 ? after + 0.5 : after - 0.5;
            return 0.5 * (s + residual(after / dt) - residual(q / dt)) + 0.5;
        }
    }
}

// Each oscillator against its formula over several cycles and two runs: sine
// and triangle take the phase before the step, saw and square after it, with
// the polynomial step correction on the sample after each edge.
TEST(Modulator, OscillatorWaveforms) {
    constexpr float kInc = 0.0137f, kAmount = 0.8f;
    for (auto kind : {ParamModulator::Sine, ParamModulator::Triangle, ParamModulator::Saw, ParamModulator::Square}) {
        Fixture f;
        f.configure({kind, kInc}, kAmount);
        std::vector<float> cv = f.run(700);
        const auto more = f.run(300);
        cv.insert(cv.end(), more.begin(), more.end());
        for (size_t i = 0; i < cv.size(); ++i) {
            const double before = std::fmod(double(i) * double(kInc), 1.0);
            const double after = std::fmod(double(i + 1) * double(kInc), 1.0);
            ASSERT_NEAR(cv[i], kAmount * wave(kind, before, after, kInc), 2e-5) << int(kind) << " sample " << i;
            ASSERT_GE(cv[i], 0.0f);
            ASSERT_LE(cv[i], kAmount);
        }
    }
    // Starting points: a sine at phase 0 is at half the amount and rising, a
    // triangle at 0; a saw's first sample after a wrap lies within (amount·dt, amount/2].
    Fixture f;
    f.configure({ParamModulator::Saw, 0.25f}, 1.0f);
    const auto saw = f.run(8);
    EXPECT_FLOAT_EQ(saw[3], 0.5f * (2.0f * 0.0f - 1.0f + 1.0f) + 0.5f);
    EXPECT_GT(saw[3], 0.25f);
}

// Locked to the song position, the phase is position × increment wrapped with
// floor, in double precision: negative positions (pre-roll) and positions deep
// into a song included. Two instances with different histories agree at the
// same position, and locking every sub-block agrees with running freely from
// one lock.
TEST(Modulator, ClockLocksToSongPosition) {
    struct Case {
        int64_t position;
        float increment;
    };
    for (const Case c : {Case{0, 1e-3f}, Case{1234, 1e-3f}, Case{-1234, 1e-3f}, Case{-1, 0.3f},
                         Case{int64_t(44100) * 16 * 3600 * 10, 2.0f / (44100.0f * 16.0f)}, Case{-7000000001, 3e-7f},
                         Case{-1, 1e-30f}}) {
        Fixture f;
        f.configure({ParamModulator::Sine, c.increment}, 1.0f);
        f.mod->override_clock(c.position);
        const long double x = (long double)c.position * (long double)c.increment;
        const double expected = double(x - std::floor(x));
        const double diff = f.mod->phase() - expected;
        EXPECT_NEAR(diff - std::round(diff), 0.0, 1e-9) << c.position;
        EXPECT_GE(f.mod->phase(), 0.0);
        EXPECT_LT(f.mod->phase(), 1.0);
        EXPECT_NEAR(f.run(1)[0], 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * expected), 1e-5) << c.position;
    }

    // 2 Hz at 44.1 kHz and 4×: a free-running instance and one started later,
    // both locked at each sub-block of a long host block.
    const float inc = 2.0f * (1.0f / 44100.0f) * (1.0f / 4.0f);
    Fixture early, late, free;
    for (Fixture* f : {&early, &late, &free}) f->configure({ParamModulator::Triangle, inc}, 1.0f);
    early.run(2048);
    early.mod->advance_clock(12345);
    const int64_t song = 987654;
    free.mod->override_clock(song * 4);
    for (int64_t sub = 0; sub < 8; ++sub) {
        const int64_t pos = (song + sub * 128) * 4;
        early.mod->override_clock(pos);
        late.mod->override_clock(pos);
        const auto a = early.run(512), b = late.run(512), c = free.run(512);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i], b[i]);
            ASSERT_NEAR(a[i], c[i], 1e-6);
        }
    }
}

// Free running: a silent sub-block of 128 samples at 4× advances the phase by
// 512 increments. At a very low rate the phase still moves: an increment of
// 1e-9 cycles per sample added to a phase of 0.5 would vanish in f32.
TEST(Modulator, FreeRunningClock) {
    Fixture f;
    f.configure({ParamModulator::Sine, 0.01f}, 1.0f);
    f.mod->override_clock(10);  // phase 0.1 (of the f32 increment)
    f.mod->advance_clock(128 * 4);
    EXPECT_NEAR(f.mod->phase(), std::fmod(522 * double(0.01f), 1.0), 1e-12);

    constexpr float kSlow = 1e-9f;
    f.configure({ParamModulator::Sine, kSlow}, 1.0f);
    f.mod->override_clock(500000000);  // phase 0.5
    const double start = f.mod->phase();
    EXPECT_NEAR(start, 0.5, 1e-6);
    for (int b = 0; b < 10; ++b) f.run(2048);
    EXPECT_NEAR(f.mod->phase() - start, 20480.0 * double(kSlow), 1e-12);
    f.mod->advance_clock(1000000);
    EXPECT_NEAR(f.mod->phase() - start, 1020480.0 * double(kSlow), 1e-12);
}

// The envelope followers reach 1 − 1/e of a step after the attack time
// constant and fall to 1/e after the release time constant, both counted in
// oversampled samples: ms × rate × factor × 0.00033. The main-input follower
// tracks the magnitude of the channel mean; the sidechain one the sidechain;
// switching between them keeps the level.
TEST(Modulator, EnvelopeTimeConstants) {
    constexpr float kRate = 44100.0f, kAmount = 2.0f;
    constexpr unsigned kFactor = 2;
    const auto src = ModulatorSource::configure(ParamModulator::Envelope, 0.0f, 10.0f, 50.0f, kRate, kFactor);
    EXPECT_EQ(src.kind, ParamModulator::Envelope);
    const double attack = 10.0 * kRate * kFactor * 0.00033, release = 50.0 * kRate * kFactor * 0.00033;
    EXPECT_NEAR(src.attack, attack, 1e-3);
    EXPECT_NEAR(src.release, release, 1e-3);

    for (bool ext : {false, true}) {
        Fixture f;
        f.configure(ext ? ModulatorSource{ParamModulator::EnvelopeExt, 0.0f, src.attack, src.release} : src, kAmount);
        // Main: both channels at −0.5 (mean magnitude 0.5); sidechain at 0.5.
        f.fill_main(-0.5f);
        f.fill_side(ext ? 0.5f : 0.0f);
        const auto up = f.run(2048);
        const size_t ta = size_t(std::lround(attack));
        const double frac_up = 1.0 - std::exp(-double(ta) / attack);
        EXPECT_NEAR(up[ta - 1], kAmount * 0.5 * frac_up, 2e-3) << ext;
        EXPECT_NEAR(up.back(), kAmount * 0.5, 1e-3) << ext;

        f.fill_main(0.0f);
        f.fill_side(0.0f);
        const float peak = up.back();
        const auto down = f.run(2048);
        const size_t tr = size_t(std::lround(release));
        EXPECT_NEAR(down[tr - 1], peak * std::exp(-double(tr) / release), 2e-3) << ext;
    }

    // Attack 0: the follower takes the level at once. Then the sidechain
    // follower continues from the main follower's level.
    Fixture f;
    f.configure({ParamModulator::Envelope, 0.0f, 0.0f, 1e6f}, 1.0f);
    f.fill_main(0.25f);
    EXPECT_EQ(f.run(4)[0], 0.25f);
    f.configure({ParamModulator::EnvelopeExt, 0.0f, 1e6f, 1e6f}, 1.0f);
    f.fill_side(0.0f);
    EXPECT_NEAR(f.run(1)[0], 0.5f, 1e-5f) << "the level of the channel sum, now scaled by one channel";
}

TEST(Modulator, AudioRateIsTheScaledSidechain) {
    Fixture f;
    f.configure(ModulatorSource::configure(ParamModulator::AudioRate, 5.0f, 1.0f, 1.0f, 48000.0f, 8), 0.5f);
    auto side = f.side.as_mut().get_channel_mut(0);
    for (size_t i = 0; i < 64; ++i) side[i] = float(i) * 0.125f - 3.0f;
    const auto cv = f.run(64);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(cv[i], side[i] * 0.5f);
}

TEST(Modulator, ConfigurationFromSettings) {
    const auto osc = ModulatorSource::configure(ParamModulator::Saw, 3.0f, 5.0f, 5.0f, 48000.0f, 4);
    EXPECT_EQ(osc.kind, ParamModulator::Saw);
    EXPECT_FLOAT_EQ(osc.increment, 3.0f / 48000.0f / 4.0f);
    EXPECT_EQ(ModulatorSource::configure(ParamModulator(7), 3.0f, 5.0f, 5.0f, 48000.0f, 4).kind, ParamModulator::Sine);
    EXPECT_EQ(ModulatorSource::configure(ParamModulator(200), 3.0f, 5.0f, 5.0f, 48000.0f, 4).kind, ParamModulator::Sine);

    // The envelope coefficients do not disturb the oscillator clock.
    Fixture f;
    f.configure(osc, 1.0f);
    f.configure(ModulatorSource::configure(ParamModulator::EnvelopeExt, 3.0f, 5.0f, 5.0f, 48000.0f, 4), 1.0f);
    EXPECT_FLOAT_EQ(f.mod->increment(), osc.increment);
}

// The record cache: a record is rebuilt only when the CV leaves the range in
// which no target moves audibly, and serves the samples until then.
TEST(Modulator, RecordCache) {
    // All depths zero: one build per run, whatever the CV and even with the
    // resonance at its top (no 0/0 in the resonance's range).
    for (float res : {0.5f, 1.0f}) {
        Fixture f;
        f.configure({ParamModulator::Sine, 0.01f}, 1.0f, kNoDepth, {1000.0f, res, 1.0f, 1.0f, 0.0f});
        for (int run = 0; run < 3; ++run) {
            f.run(2048);
            EXPECT_EQ(f.mod->query_computes(), 1u);
            ASSERT_EQ(f.mod->query_records().size(), 1u);
            EXPECT_EQ(f.mod->query_records()[0].serial, float(run));
            EXPECT_EQ(f.mod->query_run_ends()[0], 2048u);
        }
    }

    // A ramp of 2e-5 per sample against the cutoff's half-width of 5e-5 /
    // depth: with depth 1 a rebuild every third sample, each record built from
    // the CV of its build; with depth 0.08 (half-width 6.25e-4, 31.25 steps) every 32nd.
    for (auto [depth, every] : {std::pair{1.0f, size_t(3)}, std::pair{0.08f, size_t(32)}}) {
        Fixture f;
        f.configure({ParamModulator::AudioRate}, 1.0f, {depth, 0.0f, 0.0f, 0.0f, 0.0f});
        auto side = f.side.as_mut().get_channel_mut(0);
        for (size_t i = 0; i < 600; ++i) side[i] = 0.25f + float(i) * 2e-5f;
        f.run(600);
        EXPECT_EQ(f.mod->query_computes(), (600 + every - 1) / every) << depth;
        const auto records = f.mod->query_records();
        const auto ends = f.mod->query_run_ends();
        ASSERT_EQ(ends.size(), records.size());
        for (size_t r = 0; r < records.size(); ++r) {
            const size_t built = r * every;
            ASSERT_EQ(ends[r], std::min(built + every, size_t(600))) << r;
            ASSERT_TRUE(same(records[r].t, pemrix::dsp::modulate(kBase, {depth, 0.0f, 0.0f, 0.0f, 0.0f}, side[built]))) << r;
            ASSERT_EQ(records[r].serial, float(r)) << r;
        }
    }

    // Resonance pinned at its top by a non-zero depth: every sample rebuilds.
    // Non-finite CVs rebuild too.
    Fixture f;
    f.configure({ParamModulator::AudioRate}, 1.0f, {0.0f, 0.5f, 0.0f, 0.0f, 0.0f}, {1000.0f, 1.0f, 1.0f, 1.0f, 0.0f});
    f.fill_side(0.5f);
    f.run(100);
    EXPECT_EQ(f.mod->query_computes(), 100u);
    f.configure({ParamModulator::AudioRate}, 1.0f);
    auto side = f.side.as_mut().get_channel_mut(0);
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < 10; ++i) side[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 3 == 1 ? inf : -inf);
    f.run(10);
    EXPECT_EQ(f.mod->query_computes(), 10u);
}

TEST(ModulatorDeathTest, SidechainKindsNeedTheSidechain) {
    Fixture f;
    f.configure({ParamModulator::EnvelopeExt, 0.0f, 1.0f, 1.0f}, 1.0f);
    EXPECT_DEATH(f.run(16, false), "channel index out of bounds");
}

}  // namespace
