/*
 * Checks the distortion characters and the modulation mapping against reference formulas written
 * out in the test. The characters() table gives, for each ParamDistortion, the expected pregain
 * slope, a postgain as a function of drive, the static curve the ladder input should see, and
 * whether DC blocking is wanted. GainsOfEachCharacter compares pregain, postgain and wants_dcblock
 * with that table. TransferCurveThroughTheVoice drives run_ladder with held levels and compares
 * the settled last sample with the curve. The Modulation tests check how modulate() clamps its
 * targets and how wide just_noticeable_range() makes a record's range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "dsp/ladder.h"
#include "dsp/nonlin.h"

namespace pemrix::dsp {
namespace {

using Curve = std::function<double(double)>;

// Odd-symmetric soft saturator bounded by ±1, e.g. odd(1) = 1/sqrt(2) ≈ 0.707 and odd(-1) ≈
// -0.707.
double odd(double x) { return x / std::sqrt(x * x + 1.0); }
// The 1.2 shift makes the curve asymmetric: even(1) = 1/sqrt(0.04 + 1) ≈ 0.981, while even(-1) =
// -1/sqrt(4.84 + 1) ≈ -0.414.
double even(double x) { return x / std::sqrt((x - 1.2) * (x - 1.2) + 1.0); }
// Bounded by ±1 and reaches half of it at 1: vdrive(1) = 0.5, vdrive(-3) = -0.75.
double vdrive(double x) { return x / (std::fabs(x) + 1.0); }

struct Character {
    ParamDistortion kind;
    double h_per_drive;            // pregain / drive (Clean: none)
    // Reference postgain as a function of drive, compared with the plugin's postgain() within a
    // relative tolerance.
    std::function<double(double)> postgain;
    Curve curve;                   // static shaping of the ladder input (Fuzz: with a settled envelope)
    bool dc_block;
};

// A function-local static, so the table is built once and every test reads the same entries.
const std::vector<Character>& characters() {
    static const std::vector<Character> c{
        {ParamDistortion::Clean, 0.0, [](double) { return 1.0; }, [](double y) { return y; }, false},
        {ParamDistortion::Subtle, 1.0, [](double d) { return 1.0 / d; }, [](double y) { return y; }, false},
        {ParamDistortion::Heavy, 1.0, [](double d) { return 0.5 / odd(0.5 * d); }, odd, false},
        {ParamDistortion::Warm, 1.0, [](double d) { return 0.5 / even(0.5 * d); }, even, true},
        {ParamDistortion::Fuzz, 0.5, [](double d) { return 1.0 / vdrive(0.5 * d); },
         [](double y) { return vdrive(y + 0.6 * std::fabs(y)); }, true},
        {ParamDistortion::Chew, 1.0, [](double d) { return 2.0 / d; },
         [](double y) { return (y + y * std::sin(2.5 * y)) * 0.5; }, true},
        {ParamDistortion::Fold, 2.0, [](double d) { return 0.5 / std::sin(std::min(d, std::numbers::pi / 2)); },
         [](double y) { return std::sin(y); }, false},
    };
    return c;
}

TEST(Nonlin, GainsOfEachCharacter) {
    for (const auto& c : characters())
        for (float drive : {0.02f, 0.5f, 1.0f, 4.0f, 63.0f}) {
            SCOPED_TRACE(testing::Message() << int(c.kind) << " at drive " << drive);
            // Clean's pregain is fixed at 1 whatever the drive. Any other kind scales linearly,
            // e.g. Fuzz at drive 4 gives 0.5 * 4 = 2.
            const double h = c.kind == ParamDistortion::Clean ? 1.0 : c.h_per_drive * drive;
            EXPECT_NEAR(pregain(c.kind, drive), h, 1e-6 * h);
            // For Heavy at drive 4: 0.5 / odd(2) = 0.5 / (2 / sqrt(5)) ≈ 0.559.
            EXPECT_NEAR(postgain(c.kind, drive), c.postgain(drive), 1e-5 * c.postgain(drive));
            EXPECT_EQ(wants_dcblock(c.kind), c.dc_block);
        }
    // At drive 4, min(4, pi/2) = pi/2, and sin(pi/2) = 1 gives exactly 0.5. Any drive above pi/2
    // gives the same postgain.
    EXPECT_EQ(postgain(ParamDistortion::Fold, 4.0f), 0.5f);
}

// At the Peak position (0.25 y0) without resonance the voice is the character's
// static curve: out = 0.25 * P * curve(H * x). Fuzz's envelope settles to |y|
// while a level is held.
TEST(Nonlin, TransferCurveThroughTheVoice) {
    // Each level is held this many samples so that the ladder state, and Fuzz's envelope, settle
    // before buf.back() is read.
    constexpr std::size_t hold = 40000;
    const std::vector<float> levels{-3.0f, -1.0f, -0.3f, -0.05f, 0.05f, 0.3f, 1.0f, 3.0f};
    std::vector<Modulated> records;
    for (const auto& c : characters())
        for (float drive : {0.5f, 1.0f, 4.0f, 20.0f}) {
            SCOPED_TRACE(testing::Message() << int(c.kind) << " at drive " << drive);
            // Targets are cutoff 1000 Hz, no resonance, the tested drive, unity gain and morph 3,
            // the position the formatter tests name Peak.
            const auto r = Modulated::build({1000.0f, 0.0f, drive, 1.0f, 3.0f}, {1.0f / 44100.0f, 0.25f, 1.0f, c.kind});
            records.assign(hold, r);
            // The state and nonlinearity carry over from one level to the next within a drive.
            // Each hold is long enough to overwrite the previous level.
            LadderState<float> s{};
            Nonlin nl;
            nl.init(44100.0f);
            const double h = c.kind == ParamDistortion::Clean ? 1.0 : c.h_per_drive * drive;
            const double p = c.postgain(drive);
            for (float x : levels) {
                std::vector<float> buf(hold, x);
                run_ladder(buf, records, s, nl, c.kind, 1.0f);
                // Subtle at drive 4 with x = 0.3: h = 4 and p = 1/4, so the expected value is 0.25
                // * 0.25 * 1.2 = 0.075.
                const double want = 0.25 * p * c.curve(h * x);
                EXPECT_NEAR(buf.back(), want, 2e-5 * (1.0 + std::fabs(want))) << "x = " << x;
            }
        }
}

TEST(Nonlin, OnePoleCoefficient) {
    // Zero, negative or vanishingly small arguments all give 1, which passes input straight
    // through.
    EXPECT_EQ(lp1_coeff(0.0f), 1.0f);
    EXPECT_EQ(lp1_coeff(1e-8f), 1.0f);
    EXPECT_EQ(lp1_coeff(-5.0f), 1.0f);
    // The coefficient is 1 - exp(-1/t), so at t = 1 it is about 0.632.
    EXPECT_NEAR(lp1_coeff(1.0f), 1.0 - std::exp(-1.0), 1e-7);
    EXPECT_NEAR(lp1_coeff(88.2f), 1.0 - std::exp(-1.0 / 88.2), 1e-7);
}

// Modulated targets: octaves for the cutoff, decibels for drive and gain,
// clamped; a zero depth leaves its target alone even for a non-finite control
// value, and a modulated drive never reaches 0.
TEST(Modulation, TargetsOfAControlValue) {
    const ModTargets base{1000.0f, 0.5f, 2.0f, 1.0f, 1.0f};
    const ModTargets depth{2.0f, 0.25f, 6.0f, -12.0f, 0.5f};
    // At control 1.5: cutoff 1000 * 2^(2 * 1.5) = 8000 Hz; resonance 0.5 + 0.25 * 1.5; drive 2 *
    // 10^(6 * 1.5 / 20); gain 10^(-12 * 1.5 / 20); morph 1 + 0.5 * 1.5.
    const auto t = modulate(base, depth, 1.5f);
    EXPECT_NEAR(t.cutoff, 8000.0, 0.01);
    EXPECT_NEAR(t.resonance, 0.875, 1e-6);
    EXPECT_NEAR(t.drive, 2.0 * std::pow(10.0, 9.0 / 20.0), 1e-4);
    EXPECT_NEAR(t.gain, std::pow(10.0, -18.0 / 20.0), 1e-6);
    EXPECT_NEAR(t.morph, 1.75, 1e-6);

    const auto high = modulate(base, depth, 100.0f);
    EXPECT_EQ(high.cutoff, 48000.0f);
    EXPECT_EQ(high.resonance, 1.0f);
    EXPECT_EQ(high.drive, 128.0f);
    EXPECT_EQ(high.gain, 0.0f);
    // 1 + 0.5 * 100 = 51, which modulate() leaves unclamped.
    EXPECT_EQ(high.morph, 51.0f);  // wrapped where it is read
    const auto low = modulate(base, depth, -100.0f);
    EXPECT_EQ(low.cutoff, 2.0f);
    EXPECT_EQ(low.resonance, 0.0f);
    EXPECT_GT(low.drive, 0.0f);
    EXPECT_EQ(low.gain, 512.0f);

    // An all-zero depth leaves the target at base even for an infinite control value.
    EXPECT_EQ(modulate(base, {}, std::numeric_limits<float>::infinity()).cutoff, base.cutoff);
    const auto nan = modulate(base, depth, std::numeric_limits<float>::quiet_NaN());
    // With a non-zero depth, NaN lands the cutoff on its lower clamp of 2 Hz and keeps drive
    // positive.
    EXPECT_EQ(nan.cutoff, 2.0f);
    EXPECT_GT(nan.drive, 0.0f);
    for (const auto& c : characters()) {
        // Building a record from the lowest clamped targets must still give finite coefficients
        // for every character.
        const auto r = Modulated::build(low, {1.0f / 44100.0f, 0.25f, 1.0f, c.kind});
        EXPECT_TRUE(std::isfinite(r.pregain) && std::isfinite(r.input_mix) && std::isfinite(r.tap_mix[3]))
            << int(c.kind);
    }
}

// A record serves every control value whose targets move less than a
// just-noticeable step from it.
TEST(Modulation, JustNoticeableRange) {
    const float inf = std::numeric_limits<float>::infinity();
    // With every depth at zero, no control value moves any target, so the range is unbounded.
    const auto all = just_noticeable_range(0.3f, {}, 0.5f);
    EXPECT_EQ(all.lo, -inf);
    EXPECT_EQ(all.hi, inf);
    EXPECT_TRUE(all.contains(1e30f));

    const auto cutoff = just_noticeable_range(0.3f, {2.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    // A cutoff depth of 2 octaves per unit tolerates only ±0.000025 around the control value 0.3.
    EXPECT_NEAR(cutoff.lo, 0.3 - 0.000025, 1e-7);
    EXPECT_NEAR(cutoff.hi, 0.3 + 0.000025, 1e-7);
    // With several non-zero depths, the narrowest of their ranges decides the bound.
    const auto narrowest = just_noticeable_range(0.0f, {10.0f, 0.0f, 1.0f, -0.1f, 4.0f}, 0.0f);
    EXPECT_NEAR(narrowest.hi, 0.000005, 1e-9);

    const auto reso = just_noticeable_range(0.0f, {0.0f, 0.5f, 0.0f, 0.0f, 0.0f}, 0.9f);
    EXPECT_NEAR(reso.hi, 0.0005 / (8.7 * 0.5 / 0.1), 1e-8);
    const auto top = just_noticeable_range(0.2f, {0.0f, 0.5f, 0.0f, 0.0f, 0.0f}, 1.0f);
    // Around a base resonance of 1 with a resonance depth, the returned range does not contain the
    // record's own control value.
    EXPECT_FALSE(top.contains(0.2f));
}

}  // namespace
}  // namespace pemrix::dsp
