#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/ladder.h"

namespace pemrix {
namespace {

constexpr dsp::TapWeights row0{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
constexpr dsp::TapWeights row63{-0.004f, 0.011f, -0.011f, 0.114f, 0.886f};

void expect_blend(const dsp::TapWeights& got, const dsp::TapWeights& a, const dsp::TapWeights& b, double f) {
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(got[k], a[k] + f * (b[k] - a[k]), 1e-6) << "tap " << k;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const auto w = dsp::oberheim(c.position);
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(w[k], c.taps[k], 0.0011) << "tap " << k;
    }
}

// The axis closes on itself: just below 4 the last row blends into row 0,
// and every position, however far out, reads as its place on one turn.
TEST(MorphTable, WrapsOnTheCyclicAxisForAnyPosition) {
    expect_blend(dsp::oberheim(3.99f), row63, row0, 3.99 * 16.0 - 63.0);
    expect_blend(dsp::oberheim(3.96875f), row63, row0, 0.5);
    for (float p : {0.0f, 0.3125f, 1.75f, 2.0625f, 3.96875f})
        for (float turns : {-1000.0f, -2.0f, -1.0f, 1.0f, 2.0f, 1000.0f}) {
            SCOPED_TRACE(testing::Message() << p << " + 4 x " << turns);
            EXPECT_EQ(dsp::oberheim(p + 4.0f * turns), dsp::oberheim(p));
        }
    EXPECT_EQ(dsp::oberheim(-1e-9f), row0);
    EXPECT_EQ(dsp::oberheim(1e30f), row0);
    EXPECT_EQ(dsp::oberheim(-1e30f), row0);
    EXPECT_EQ(dsp::oberheim(std::numeric_limits<float>::infinity()), row0);
    EXPECT_EQ(dsp::oberheim(std::numeric_limits<float>::quiet_NaN()), row0);
}

}  // namespace
}  // namespace pemrix
