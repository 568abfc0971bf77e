/*
 * Checks step_residual at exact values on both sides of the edge, at signed zero, in the clamped
 * tails and on NaN, and checks freq2g_apx against cot(π f) computed in double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "zorvik_dsp/osc/blep.h"
#include "zorvik_dsp/util/approx.h"

namespace {

TEST(StepResidual, PiecewiseQuadratic) {
    struct Case {
        float t, expected;
    };
    for (const Case c : {Case{0.0f, -1.0f}, Case{-0.0f, 1.0f}, Case{0.25f, -0.5625f}, Case{-0.25f, 0.5625f},
                         Case{1.0f, 0.0f}, Case{-1.0f, 0.0f}, Case{3.0f, 0.0f}, Case{-3.0f, 0.0f}}) {
        EXPECT_EQ(zorvik_dsp::step_residual(c.t), c.expected) << c.t;
    }
    EXPECT_TRUE(std::isnan(zorvik_dsp::step_residual(std::numeric_limits<float>::quiet_NaN())));
}

// The rational approximation of cot(π f) across the audio band.
TEST(Approx, Freq2gFollowsCotangent) {
    EXPECT_NEAR(zorvik_dsp::freq2g_apx(20.0f / 44100.0f), 701.8728f, 2e-3f);
    // f grows by 10 % per step from 1e-5 up to 0.3, and at each value the ratio to the cotangent
    // must stay within 0.2 %.
    for (double f = 1e-5; f < 0.3; f *= 1.1) {
        const double cot = 1.0 / std::tan(std::numbers::pi * f);
        EXPECT_NEAR(zorvik_dsp::freq2g_apx(float(f)) / cot, 1.0, 2e-3) << f;
    }
}

}  // namespace
