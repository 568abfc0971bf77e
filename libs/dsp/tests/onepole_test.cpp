/*
 * Checks the cases where lp1_coeff gives no smoothing and its value against 1 − e^(−1/t), and that
 * a step reaches 1 − 1/e after t samples. It also checks lp1_ar's choice of coefficient and
 * repeats the step_residual and freq2g_apx cases of approx_test.cpp.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "zorvik_dsp/filters/lp1.h"
#include "zorvik_dsp/osc/blep.h"
#include "zorvik_dsp/util/approx.h"

namespace {

TEST(OnePole, CoefficientOfATimeConstant) {
    EXPECT_EQ(zorvik_dsp::lp1_coeff(0.0f), 1.0f);
    EXPECT_EQ(zorvik_dsp::lp1_coeff(1e-8f), 1.0f);
    EXPECT_EQ(zorvik_dsp::lp1_coeff(-3.0f), 1.0f);
    EXPECT_EQ(zorvik_dsp::lp1_coeff(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    // At t = 1e-7, u = −1e7 is below −104, so e is 0 and the coefficient is exactly 1.
    EXPECT_EQ(zorvik_dsp::lp1_coeff(1e-7f), 1.0f) << "e^(−1e7) is taken as 0";
    EXPECT_NEAR(zorvik_dsp::lp1_coeff(1.0f), 1.0 - std::exp(-1.0), 1e-7);
    EXPECT_NEAR(zorvik_dsp::lp1_coeff(88.2f), 1.0 - std::exp(-1.0 / 88.2), 1e-7);

    // A step reaches 1 − 1/e after t samples.
    const float c = zorvik_dsp::lp1_coeff(500.0f);
    float s = 0.0f;
    // After 500 steps from 0 towards 1 the state is 1 − (1 − c)^500.
    for (int i = 0; i < 500; ++i) s = zorvik_dsp::lp1(s, 1.0f, c);
    EXPECT_NEAR(s, 1.0 - 1.0 / std::numbers::e, 1e-4);
}

TEST(OnePole, SeparateRiseAndFall) {
    const std::array<float, 2> c{0.5f, 0.25f};
    EXPECT_EQ(zorvik_dsp::lp1_ar(0.0f, 1.0f, c), 0.5f);
    // Falling from 1 to 0 uses c[1] = 0.25: 1 + (0 − 1) · 0.25 = 0.75.
    EXPECT_EQ(zorvik_dsp::lp1_ar(1.0f, 0.0f, c), 0.75f);
    // On a tie the rise coefficient is chosen, but x − state is 0, so the state stays 0.5 either
    // way.
    EXPECT_EQ(zorvik_dsp::lp1_ar(0.5f, 0.5f, c), 0.5f);
}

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
    for (double f = 1e-5; f < 0.3; f *= 1.1) {
        const double cot = 1.0 / std::tan(std::numbers::pi * f);
        EXPECT_NEAR(zorvik_dsp::freq2g_apx(float(f)) / cot, 1.0, 2e-3) << f;
    }
}

}  // namespace
