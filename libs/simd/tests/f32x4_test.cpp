/*
 * Checks F32x4 lane arithmetic and M32x4 masks against scalar code, the lane order of set, load
 * and mask bits, and the fixed left-to-right order of sum.
 */
#include "zorvik_simd/f32x4.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using zorvik_simd::F32x4;
using zorvik_simd::M32x4;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares bit patterns, so -0 and +0 differ and the sign of a zero result is checked.
bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Every lane operation against its scalar definition, on lanes that include
// NaN, signed zeros and infinities.
TEST(F32x4, LaneOperationsMatchTheirScalarDefinitions) {
    // The lanes hold a normal value, signed zeros, a NaN against a number, and negative infinity;
    // filling b by load_unaligned checks it gives set's lane order.
    const float as[4] = {1.5f, -0.0f, kNaN, -3.0f};
    const float bs[4] = {2.0f, 0.0f, 1.0f, -INFINITY};
    const F32x4 a = F32x4::set(as[0], as[1], as[2], as[3]);
    const F32x4 b = F32x4::load_unaligned(bs);

    struct Case {
        const char* name;
        F32x4 got;
        float (*want)(float, float);
    };
    // min and max follow x < y ? x : y, so the NaN lane (NaN, 1) wants 1, and select on a < b must
    // give exactly min.
    const Case cases[] = {
        {"add", a + b, [](float x, float y) { return x + y; }},
        {"sub", a - b, [](float x, float y) { return x - y; }},
        {"mul", a * b, [](float x, float y) { return x * y; }},
        {"div", a / b, [](float x, float y) { return x / y; }},
        {"neg", -a, [](float x, float) { return -x; }},
        {"abs", zorvik_simd::abs(a), [](float x, float) { return std::fabs(x); }},
        {"min", zorvik_simd::min(a, b), [](float x, float y) { return x < y ? x : y; }},
        {"max", zorvik_simd::max(a, b), [](float x, float y) { return x > y ? x : y; }},
        {"select<", zorvik_simd::select(a < b, a, b), [](float x, float y) { return x < y ? x : y; }},
    };
    for (const Case& c : cases) {
        const auto got = c.got.to_array();
        for (int i = 0; i < 4; ++i) {
            const float want = c.want(as[i], bs[i]);
            // A NaN result matches any NaN, whatever its bits.
            EXPECT_TRUE(same_bits(got[i], want) || (std::isnan(got[i]) && std::isnan(want)))
                << c.name << " lane " << i << ": " << got[i] << " != " << want;
        }
    }
}

TEST(F32x4, ComparisonMasksAndLaneOrder) {
    const F32x4 a = F32x4::set(1.0f, 2.0f, kNaN, 4.0f);
    const F32x4 b = F32x4::splat(2.0f);
    // a is {1, 2, NaN, 4} against 2, bit i being lane i; the NaN lane fails every ordered
    // comparison, so bit 2 is set only by != and by the complement ~(a < b).
    EXPECT_EQ((a < b).bits(), 0b0001u);
    EXPECT_EQ((a <= b).bits(), 0b0011u);
    EXPECT_EQ((a > b).bits(), 0b1000u);
    EXPECT_EQ((a >= b).bits(), 0b1010u);
    EXPECT_EQ((a == b).bits(), 0b0010u);
    EXPECT_EQ((a != b).bits(), 0b1101u);  // NaN is unequal
    EXPECT_EQ((~(a < b)).bits(), 0b1110u);
    EXPECT_EQ(((a < b) | (a > b)).bits(), 0b1001u);
    EXPECT_EQ(M32x4::from_bools(true, false, false, true).bits(), 0b1001u);
    // a == a fails only in the NaN lane, where a != a holds, so together they cover all four
    // lanes.
    EXPECT_TRUE(((a == a) | (a != a)).all());
    EXPECT_FALSE((a > F32x4::splat(10.0f)).any());
    EXPECT_EQ(a.first(), 1.0f);

    // load and store need 16-byte alignment, hence alignas on both arrays.
    alignas(16) const float in[4] = {5, 6, 7, 8};
    alignas(16) float out[4];
    F32x4::load(in).store(out);
    EXPECT_EQ(out[3], 8.0f);
}

TEST(F32x4, SumAddsLanesInOrder) {
    // In order: ((1e8 + 1) + -1e8) + 1 = 1, since 1e8 + 1 rounds to 1e8; pairing lanes 0 and 2 first would give 2.
    EXPECT_EQ(F32x4::set(1e8f, 1.0f, -1e8f, 1.0f).sum(), 1.0f);
    EXPECT_EQ(F32x4::set(1.0f, 2.0f, 3.0f, 4.0f).sum(), 10.0f);
}

}  // namespace
