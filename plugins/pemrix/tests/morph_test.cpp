/*
 * Checks dsp::oberheim, which turns a morph position into five tap weights over [y0, y1, y2, y3,
 * y4]. The first test holds it to the 64-row table below: each row exactly at r / 16, and between
 * rows the linear blend, recomputed with the same single-precision steps so results must match bit
 * for bit. The second compares the named anchor positions with the classic ladder tap sums. The
 * third checks that the axis repeats every 4 units and that huge, infinite and NaN positions read
 * as row 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/ladder.h"

namespace pemrix {
namespace {

// Row 0, the four-pole low-pass taking y4 alone; also what the wrap test expects for huge,
// infinite and NaN positions.
constexpr dsp::TapWeights row0{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
// Row 63, the last row, which blends into row 0 just below position 4.
constexpr dsp::TapWeights row63{-0.004f, 0.011f, -0.011f, 0.114f, 0.886f};

// Holds each tap within 1e-6 of a + f (b - a), so callers can pass a fraction without repeating
// the float steps; with f = 0.5 between row63 and row0, tap 4 should be 0.886 + 0.5 * 0.114 =
// 0.943.
void expect_blend(const dsp::TapWeights& got, const dsp::TapWeights& a, const dsp::TapWeights& b, double f) {
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(got[k], a[k] + f * (b[k] - a[k]), 1e-6) << "tap " << k;
}

// The 64 rows as published, [y0, y1, y2, y3, y4] at positions r / 16.
constexpr dsp::TapWeights kRows[64] = {
    {0, 0, 0, 0, 1.0f},  // 0
    {0.002f, 0.006f, -0.093f, 0.22f, 0.797f},  // 1
    {0.001f, 0.024f, -0.255f, 0.683f, 0.346f},  // 2
    {0, 0.045f, -0.408f, 1.183f, -0.204f},  // 3
    {-0.002f, 0.057f, -0.488f, 1.528f, -0.674f},  // 4
    {-0.003f, 0.059f, -0.481f, 1.662f, -0.978f},  // 5
    {-0.003f, 0.05f, -0.398f, 1.611f, -1.122f},  // 6
    {-0.002f, 0.031f, -0.241f, 1.397f, -1.13f},  // 7
    {0, 0, 0, 1.0f, -1.0f},  // 8
    {0.003f, -0.043f, 0.332f, 0.391f, -0.715f},  // 9
    {0.006f, -0.088f, 0.687f, -0.333f, -0.318f},  // 10
    {0.009f, -0.12f, 0.977f, -1.008f, 0.096f},  // 11
    {0.01f, -0.132f, 1.157f, -1.517f, 0.445f},  // 12
    {0.009f, -0.126f, 1.234f, -1.844f, 0.701f},  // 13
    {0.008f, -0.103f, 1.228f, -2.018f, 0.87f},  // 14
    {0.005f, -0.063f, 1.152f, -2.068f, 0.967f},  // 15
    {0, 0, 1.0f, -2.0f, 1.0f},  // 16
    {-0.007f, 0.094f, 0.751f, -1.801f, 0.967f},  // 17
    {-0.016f, 0.223f, 0.392f, -1.461f, 0.87f},  // 18
    {-0.027f, 0.389f, -0.095f, -0.958f, 0.701f},  // 19
    {-0.038f, 0.589f, -0.724f, -0.263f, 0.445f},  // 20
    {-0.046f, 0.805f, -1.471f, 0.624f, 0.096f},  // 21
    {-0.046f, 0.987f, -2.224f, 1.607f, -0.318f},  // 22
    {-0.032f, 1.067f, -2.786f, 2.47f, -0.715f},  // 23
    {0, 1.0f, -3.0f, 3.0f, -1.0f},  // 24
    {0.056f, 0.778f, -2.828f, 3.122f, -1.13f},  // 25
    {0.139f, 0.399f, -2.296f, 2.877f, -1.122f},  // 26
    {0.259f, -0.17f, -1.363f, 2.25f, -0.978f},  // 27
    {0.421f, -0.969f, 0.052f, 1.168f, -0.674f},  // 28
    {0.615f, -1.961f, 1.917f, -0.367f, -0.204f},  // 29
    {0.8f, -2.947f, 3.869f, -2.066f, 0.346f},  // 30
    {0.931f, -3.669f, 5.351f, -3.41f, 0.797f},  // 31
    {1.0f, -4.0f, 6.0f, -4.0f, 1.0f},  // 32
    {0.996f, -3.876f, 5.649f, -3.66f, 0.886f},  // 33
    {0.923f, -3.376f, 4.557f, -2.682f, 0.571f},  // 34
    {0.811f, -2.71f, 3.223f, -1.561f, 0.231f},  // 35
    {0.707f, -2.121f, 2.121f, -0.707f, 0},  // 36
    {0.637f, -1.716f, 1.424f, -0.25f, -0.085f},  // 37
    {0.588f, -1.431f, 0.995f, -0.055f, -0.081f},  // 38
    {0.545f, -1.203f, 0.712f, 0.001f, -0.04f},  // 39
    {0.5f, -1.0f, 0.5f, 0, 0},  // 40
    {0.452f, -0.807f, 0.317f, -0.003f, 0.016f},  // 41
    {0.41f, -0.633f, 0.168f, -0.003f, 0.015f},  // 42
    {0.377f, -0.483f, 0.061f, -0.001f, 0.007f},  // 43
    {0.354f, -0.354f, 0, 0, 0},  // 44
    {0.334f, -0.245f, -0.018f, -0.001f, -0.003f},  // 45
    {0.312f, -0.154f, -0.012f, -0.002f, -0.002f},  // 46
    {0.284f, -0.076f, -0.002f, -0.002f, -0.001f},  // 47
    {0.25f, 0, 0, 0, 0},  // 48
    {0.203f, 0.089f, -0.013f, 0.005f, -0.001f},  // 49
    {0.142f, 0.192f, -0.031f, 0.01f, -0.002f},  // 50
    {0.068f, 0.293f, -0.036f, 0.011f, -0.003f},  // 51
    {0, 0.354f, 0, 0, 0},  // 52
    {-0.038f, 0.333f, 0.103f, -0.029f, 0.007f},  // 53
    {-0.042f, 0.243f, 0.252f, -0.058f, 0.015f},  // 54
    {-0.025f, 0.118f, 0.404f, -0.061f, 0.016f},  // 55
    {0, 0, 0.5f, 0, 0},  // 56
    {0.014f, -0.063f, 0.475f, 0.158f, -0.04f},  // 57
    {0.016f, -0.071f, 0.345f, 0.378f, -0.081f},  // 58
    {0.009f, -0.041f, 0.163f, 0.59f, -0.085f},  // 59
    {0, 0, 0, 0.707f, 0},  // 60
    {-0.006f, 0.022f, -0.074f, 0.637f, 0.231f},  // 61
    {-0.006f, 0.023f, -0.062f, 0.398f, 0.571f},  // 62
    {-0.004f, 0.011f, -0.011f, 0.114f, 0.886f},  // 63
};

// Every row at its own position, and between rows the blend the table's own
// arithmetic gives: F = (position + 4) × 16 in single precision, rows floor(F)
// and floor(F) + 1 (mod 64), fraction F − floor(F).
TEST(MorphTable, EveryRowAndTheBlendBetweenRows) {
    // r / 16 is exact in float, so F lands on an integer, the fraction is 0 and the row must come
    // back unchanged.
    for (int r = 0; r < 64; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        const auto w = dsp::oberheim(float(r) / 16.0f);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(w[k], kRows[r][k]) << "tap " << k;
    }
    // Nine positions per row across all 64 rows cover one whole turn, 0 to 4.
    for (int step = 0; step < 4 * 16 * 9; ++step) {
        // Without the 1e-3 offset every ninth step would fall exactly on a row and test no blend.
        const float position = float(step) / (16.0f * 9.0f) + 1e-3f;  // off the rows, all over the turn
        SCOPED_TRACE(testing::Message() << "position " << position);
        // The +4 keeps F positive for positions down to -4; for position 0.501, F = 72.016, row 72
        // wraps to 8 and f ≈ 0.016, blending rows 8 and 9.
        const float F = (position + 4.0f) * 16.0f;
        const float row = std::floor(F);
        const float f = F - row;
        // The mod 64 removes the turn added by +4, and (i + 1) % 64 lets row 63 blend into row 0.
        const int i = int(row) % 64;
        const auto& a = kRows[i];
        const auto& b = kRows[(i + 1) % 64];
        const auto w = dsp::oberheim(position);
        for (int k = 0; k < 5; ++k) ASSERT_EQ(w[k], a[k] + f * (b[k] - a[k])) << "tap " << k;
    }
}

// The anchors of the named types are the classic ladder tap sums.
TEST(MorphTable, AnchorsAreTheClassicLadderResponses) {
    struct Case {
        float position;
        dsp::TapWeights taps;
    };
    const Case cases[] = {
        {0.0f, row0},
        {0.5f, {0, 0, 0, 1, -1}},
        {1.0f, {0, 0, 1, -2, 1}},
        {1.5f, {0, 1, -3, 3, -1}},
        {2.0f, {1, -4, 6, -4, 1}},
        {2.25f, {0.707f, -0.707f * 3, 0.707f * 3, -0.707f, 0}},
        {2.5f, {0.5f, -1, 0.5f, 0, 0}},
        {2.75f, {0.354f, -0.354f, 0, 0, 0}},
        {3.0f, {0.25f, 0, 0, 0, 0}},
        {3.25f, {0, 0.354f, 0, 0, 0}},
        {3.5f, {0, 0, 0.5f, 0, 0}},
        {3.75f, {0, 0, 0, 0.707f, 0}},
    };
    // The 0.0011 tolerance covers the three-decimal rounding of the table, e.g. 0.707 * 3 = 2.121
    // against row 36.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const auto w = dsp::oberheim(c.position);
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(w[k], c.taps[k], 0.0011) << "tap " << k;
    }
}

// The axis closes on itself: just below 4 the last row blends into row 0,
// and every position, however far out, reads as its place on one turn.
TEST(MorphTable, WrapsOnTheCyclicAxisForAnyPosition) {
    // F = 7.99 * 16 ≈ 127.84, so row 127 wraps to 63 with a fraction of about 0.84.
    expect_blend(dsp::oberheim(3.99f), row63, row0, (3.99f + 4.0f) * 16.0f - 127.0f);
    // 3.96875 is 63.5 / 16, exactly halfway from row 63 to row 0.
    expect_blend(dsp::oberheim(3.96875f), row63, row0, 0.5);
    // Each p is a multiple of 1/32, so p + 4 * turns stays exact in float even at ±1000 turns and
    // must give the same weights.
    for (float p : {0.0f, 0.3125f, 1.75f, 2.0625f, 3.96875f})
        for (float turns : {-1000.0f, -2.0f, -1.0f, 1.0f, 2.0f, 1000.0f}) {
            SCOPED_TRACE(testing::Message() << p << " + 4 x " << turns);
            EXPECT_EQ(dsp::oberheim(p + 4.0f * turns), dsp::oberheim(p));
        }
    // (-1e-9 + 4) * 16 rounds to exactly 64 in float, so the row is 64 % 64 = 0 with no fraction.
    EXPECT_EQ(dsp::oberheim(-1e-9f), row0);
    EXPECT_EQ(dsp::oberheim(1e30f), row0);
    EXPECT_EQ(dsp::oberheim(-1e30f), row0);
    EXPECT_EQ(dsp::oberheim(std::numeric_limits<float>::infinity()), row0);
    EXPECT_EQ(dsp::oberheim(std::numeric_limits<float>::quiet_NaN()), row0);
}

}  // namespace
}  // namespace pemrix
