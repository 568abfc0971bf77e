/*
 * Tests the parameter smoother. Construct it with a start value, call retarget with a target,
 * sample rate and jump flag, then read values with next (one step) or next_step (several). The
 * tests check step counts from the smoothing time, the per-step values of linear and logarithmic
 * ramps, and landing exactly on the target. They also check that a jump or no smoothing lands at
 * once, and that NaN input never starts a ramp. The last test checks that FloatParam retargets its
 * smoother to the modulated value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/params/params.h"
#include "framework/params/smoother.h"

namespace framework {
namespace {

// One parameterized ramp case. For example, 10 ms at 44100 Hz gives 441 steps.
struct RampCase {
    Smoothing smoothing;
    float sample_rate;
    int expected_steps;  // round(sample_rate * ms / 1000)
};

class SmootherRamp : public ::testing::TestWithParam<RampCase> {};

TEST_P(SmootherRamp, RampsInEqualStepsAndLandsOnTarget) {
    const auto& c = GetParam();
    const bool log = c.smoothing.style == Smoothing::Style::Logarithmic;
    const float from = 100.0f;
    const float to = 8000.0f;
    Smoother s(c.smoothing, from);
    // From 100 to 8000 is a ratio of 80, so a logarithmic step multiplies by 80^(1/N).
    s.retarget(to, c.sample_rate, false);
    ASSERT_TRUE(s.is_smoothing());
    EXPECT_EQ(s.steps_left(), c.expected_steps);

    // Equal increments (linear) or equal ratios (logarithmic): every step's
    // value is the closed form from + k * (to - from) / N or from * (to / from)^(k / N).
    const double n = c.expected_steps;
    float value = from;
    int steps = 0;
    while (s.is_smoothing()) {
        value = s.next();
        ++steps;
        const double expected = log ? from * std::pow(double(to) / from, steps / n) : from + (to - from) * (steps / n);
        // The tolerance is relative because float error builds up over as many as 480 steps.
        ASSERT_NEAR(value, expected, expected * 2e-4) << "step " << steps;
    }
    EXPECT_EQ(steps, c.expected_steps);
    // Exact equality: the last step must be the target itself, not a close value.
    EXPECT_EQ(value, to);
    EXPECT_EQ(s.next(), to);
}

INSTANTIATE_TEST_SUITE_P(Counts, SmootherRamp,
                         ::testing::Values(RampCase{Smoothing::linear(10.0f), 44100.0f, 441},
                                           RampCase{Smoothing::linear(10.0f), 48000.0f, 480},
                                           RampCase{Smoothing::linear(2.0f), 44100.0f, 88},
                                           RampCase{Smoothing::linear(2.0f), 48000.0f, 96},
                                           RampCase{Smoothing::logarithmic(10.0f), 44100.0f, 441},
                                           RampCase{Smoothing::logarithmic(10.0f), 48000.0f, 480}));

TEST(Smoother, NextStepAdvancesSeveralStepsAtOnce) {
    for (auto smoothing : {Smoothing::linear(10.0f), Smoothing::logarithmic(10.0f)}) {
        Smoother by_one(smoothing, 2.0f);
        Smoother by_block(smoothing, 2.0f);
        // 10 ms at 48000 Hz is 480 steps; the sample rate is also used as the target value.
        by_one.retarget(48000.0f, 48000.0f, false);
        by_block.retarget(48000.0f, 48000.0f, false);
        float expected = 0.0f;
        for (int i = 0; i < 128; ++i) expected = by_one.next();
        EXPECT_NEAR(by_block.next_step(128), expected, expected * 1e-4);
        // next_step(128) consumed 128 of the 480 steps, leaving 352.
        EXPECT_EQ(by_block.steps_left(), 480 - 128);
        // Past the end of the ramp it lands on the target.
        EXPECT_EQ(by_block.next_step(1000), 48000.0f);
        EXPECT_FALSE(by_block.is_smoothing());
    }
}

TEST(Smoother, JumpAndNoneLandAtOnce) {
    Smoother linear(Smoothing::linear(10.0f), 0.0f);
    linear.retarget(1.0f, 48000.0f, false);
    linear.next_step(10);
    // A jump cancels the ramp in progress and sets the value at once.
    linear.retarget(0.25f, 48000.0f, true);
    EXPECT_FALSE(linear.is_smoothing());
    EXPECT_EQ(linear.current(), 0.25f);
    EXPECT_EQ(linear.next(), 0.25f);

    // With no smoothing, even a retarget with jump false lands immediately.
    Smoother none(Smoothing::none(), 0.0f);
    none.retarget(3.0f, 48000.0f, false);
    EXPECT_FALSE(none.is_smoothing());
    EXPECT_EQ(none.next_step(2), 3.0f);
}

TEST(Smoother, SameTargetKeepsTheRampGoing) {
    Smoother s(Smoothing::linear(10.0f), 0.0f);
    s.retarget(1.0f, 44100.0f, false);
    s.next_step(100);
    s.retarget(1.0f, 44100.0f, false);
    // Retargeting to the same value keeps the remaining count: 441 − 100 = 341.
    EXPECT_EQ(s.steps_left(), 441 - 100);
    // A new target starts a full ramp from where the value is.
    const float at = s.current();
    s.retarget(0.0f, 44100.0f, false);
    EXPECT_EQ(s.steps_left(), 441);
    // A linear ramp from `at` down to 0 over 441 steps falls by at/441 on each step.
    EXPECT_NEAR(s.next(), at - at / 441.0f, 1e-6);
}

TEST(Smoother, UnusableSampleRateOrTargetNeverRamps) {
    Smoother s(Smoothing::linear(10.0f), 1.0f);
    // A NaN sample rate turns the retarget into a jump, so the value becomes 2.
    s.retarget(2.0f, NAN, false);
    EXPECT_FALSE(s.is_smoothing());
    EXPECT_EQ(s.current(), 2.0f);
    // A NaN target is ignored, and the value stays at 2.
    s.retarget(NAN, 48000.0f, false);
    EXPECT_EQ(s.current(), 2.0f);
}

TEST(Smoother, ParameterRetargetFollowsItsValue) {
    FloatParam p("P", 0.0f, FloatRange::linear(0.0f, 1.0f), {Smoothing::linear(10.0f)});
    // The first retarget jumps, so the smoother starts settled at 0 before the ramp test.
    p.smoother_retarget(48000.0f, true);
    ASSERT_TRUE(p.set_plain(1.0f));
    p.smoother_retarget(48000.0f, false);
    EXPECT_EQ(p.smoothed.steps_left(), 480);
    EXPECT_EQ(p.smoothed.next_step(480), 1.0f);
    // Host modulation moves the target, not the stored value.
    p.set_plain(0.5f);
    // Plain 0.5 plus offset 0.25 gives a modulated value of 0.75, and retarget follows that value.
    p.set_modulation_offset(0.25f);
    EXPECT_EQ(p.plain(), 0.5f);
    EXPECT_FLOAT_EQ(p.modulated_plain(), 0.75f);
    p.smoother_retarget(48000.0f, true);
    EXPECT_FLOAT_EQ(p.smoothed.current(), 0.75f);
}

}  // namespace
}  // namespace framework
