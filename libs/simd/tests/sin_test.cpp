// The vector sine against the C library's sinf, and the same bits in every
// dispatch variant.
#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "zorvik_simd/dispatch.h"
#include "zorvik_simd/sin.h"

namespace {

using zorvik_simd::F32x4;

// Distance in units in the last place, counting across zero.
int64_t ulps(float a, float b) {
    auto key = [](float v) {
        const int32_t i = std::bit_cast<int32_t>(v);
        return i < 0 ? int64_t(INT32_MIN) - int64_t(i) : int64_t(i);
    };
    return std::llabs(key(a) - key(b));
}

// A dense sweep near zero and around the multiples of π/4, random points up
// to each reduction's reach, and the special values.
std::vector<float> inputs() {
    std::vector<float> x;
    for (float v = 0.0f; v < 8.0f; v += 1.0f / 4096.0f) x.push_back(v);
    // Every multiple up to 5300 π/4 (past the single-precision reduction's
    // reach of 4096), also divided by Chew's scale 2.5, then every seventh.
    auto near_multiple = [&](double m) {
        const float c = float(m);
        for (int d = -3; d <= 3; ++d) x.push_back(std::nextafter(c, d < 0 ? 0.0f : 1e9f) + float(d) * 1e-7f * c);
    };
    for (int k = 1; k < 5300; ++k) {
        near_multiple(double(k) * 0.78539816339744830962);
        near_multiple(double(k) * 0.78539816339744830962 / 2.5);
    }
    for (int k = 5300; k < 10000; k += 7) near_multiple(double(k) * 0.78539816339744830962);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> near(0.0f, 4200.0f);
    for (int i = 0; i < 200000; ++i) x.push_back(near(rng));
    std::uniform_real_distribution<float> wide(0.0f, 8192.0f);
    std::uniform_real_distribution<float> exponent(-30.0f, 13.0f);
    for (int i = 0; i < 400000; ++i) x.push_back(wide(rng));
    for (int i = 0; i < 100000; ++i) x.push_back(std::exp2(exponent(rng)));
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) x.push_back(-x[i]);
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {-0.0f, 1e-40f, 8192.0f, 8192.5f, 1e5f, -3e7f, 1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN()})
        x.push_back(v);
    while (x.size() % 4 != 0) x.push_back(0.5f);
    return x;
}

// sin(c · x) for every x, through `sin` for c = 1 and otherwise through
// `sin_with_quadrant` with the quadrant estimated from x, as Chew does.
std::vector<float> vector_sine(const std::vector<float>& x, float c = 1.0f) {
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); i += 4) {
        const F32x4 v = F32x4::load_unaligned(&x[i]);
        (c == 1.0f ? zorvik_simd::sin(v)
                   : zorvik_simd::sin_with_quadrant(F32x4::splat(c) * v, v * F32x4::splat(c * zorvik_simd::kTwoOverPi)))
            .store_unaligned(&y[i]);
    }
    return y;
}

// The scale 2.5 is the one the Chew character takes; its quadrant comes from a
// product rounded apart from the argument's, so both roundings are covered.
// Two ulp up to 64, three beyond (the reduction's extra roundings).
TEST(Sin, WithinAFewUlpOfTheLibrary) {
    const auto x = inputs();
    const std::size_t negative_zero = std::size_t(std::find_if(x.begin(), x.end(), [](float v) {
                                                      return v == 0.0f && std::signbit(v);
                                                  }) - x.begin());
    ASSERT_LT(negative_zero, x.size());
    for (float c : {1.0f, 2.5f}) {
        SCOPED_TRACE(c);
        const auto y = vector_sine(x, c);
        int64_t worst[2] = {0, 0};
        float at[2] = {0.0f, 0.0f};
        for (std::size_t i = 0; i < x.size(); ++i) {
            const float ref = std::sin(c * x[i]);
            if (std::isnan(ref)) {
                EXPECT_TRUE(std::isnan(y[i])) << x[i];
                continue;
            }
            const int64_t d = ulps(y[i], ref);
            const int far = std::fabs(c * x[i]) > 64.0f;
            if (d > worst[far]) worst[far] = d, at[far] = x[i];
        }
        EXPECT_LE(worst[0], 2) << "at " << at[0];
        EXPECT_LE(worst[1], 3) << "at " << at[1];
        EXPECT_EQ(std::bit_cast<uint32_t>(y[negative_zero]), std::bit_cast<uint32_t>(-0.0f));
    }
}

// A quadrant estimate that picks the wrong quadrant still gives the sine.
TEST(Sin, AWrongQuadrantEstimateFallsBack) {
    for (const float off : {1.0f, -1.0f, 2.5f, 1e6f}) {
        const F32x4 a = F32x4::set(0.3f, -2.0f, 10.0f, 63.0f);
        const auto y = zorvik_simd::sin_with_quadrant(a, a * F32x4::splat(zorvik_simd::kTwoOverPi) + F32x4::splat(off))
                           .to_array();
        const auto in = a.to_array();
        for (int l = 0; l < 4; ++l) EXPECT_LE(ulps(y[l], std::sin(in[l])), 2) << off << " " << in[l];
    }
}

TEST(Sin, EveryDispatchVariantGivesTheSameBits) {
    namespace d = zorvik_simd::dispatch;
    const auto x = inputs();
    const auto reference = vector_sine(x);
    const auto reference_product = vector_sine(x, 2.5f);
    for (intptr_t index : {0, 1, 2}) {
        if (!d::testing::runnable(index)) continue;
        d::testing::force_index(index);
        const auto got = d::dispatch([&] { return vector_sine(x); });
        const auto got_product = d::dispatch([&] { return vector_sine(x, 2.5f); });
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(reference[i])) << index << " " << x[i];
            ASSERT_EQ(std::bit_cast<uint32_t>(got_product[i]), std::bit_cast<uint32_t>(reference_product[i]))
                << index << " " << x[i];
        }
    }
    d::testing::force_index(-1);
}

}  // namespace
