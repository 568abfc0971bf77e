#include "zorvik_simd/dispatch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "zorvik_simd/f32x4.h"

namespace {

namespace d = zorvik_simd::dispatch;
using zorvik_simd::F32x4;

TEST(Dispatch, IndexForFeatureSets) {
    struct Case {
        d::Features features;
        intptr_t index;
    };
    const Case cases[] = {
        {0, 0},
        {d::kAvxLevel, 1},
        {d::kAvxLevel | d::kSse42, 1},
        {d::kSse4Level, 2},
        // AVX and AVX2 without FMA: the SSE4 level when SSE4.2 is there, else the baseline.
        {(d::kAvxLevel & ~d::kFma) | d::kSse42, 2},
        {d::kAvxLevel & ~d::kFma, 0},
        // SSE3, SSSE3 and SSE4.1 without SSE4.2.
        {d::kSse3 | d::kSsse3 | d::kSse41, 0},
        {d::kSse4Level & ~d::kSsse3, 0},
        {d::kSse4Level & ~d::kSse3, 0},
        {(d::kAvxLevel | d::kSse42) & ~d::kSse41, 0},
        {d::kAvx | d::kAvx2 | d::kFma, 0},
        {d::kAvxLevel & ~d::kAvx2, 0},
        {(d::kAvxLevel | d::kSse42) & ~d::kAvx, 2},
        // AVX-512 F and VL on top of the AVX level; either alone, or both without it, adds nothing.
        {d::kAvx512Level, 3},
        {d::kAvx512Level | d::kSse42, 3},
        {d::kAvxLevel | d::kAvx512F, 1},
        {d::kAvxLevel | d::kAvx512Vl, 1},
        {d::kAvx512Level & ~d::kFma, 0},
        {(d::kAvx512Level | d::kSse42) & ~d::kAvx2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(d::index_for(c.features), c.index) << "features " << c.features;
}

TEST(Dispatch, UnsetBeforeTheFirstDispatch) {
    if (d::testing::probe_count() != 0) GTEST_SKIP() << "another test in this process dispatched first";
    EXPECT_EQ(d::testing::selected(), -1);
    d::dispatch([] {});
    EXPECT_EQ(d::testing::selected(), d::index_for(d::probe()));
}

// The editor thread dispatches first, the audio thread later: one probe, one index.
TEST(Dispatch, OneProbeServesEveryDispatchSite) {
    d::testing::force_index(-1);
    const uint64_t before = d::testing::probe_count();
    intptr_t editor_index = -2;
    std::thread([&] { editor_index = d::dispatch([] { return d::testing::selected(); }); }).join();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(d::dispatch([] { return d::testing::selected(); }), editor_index);
    EXPECT_EQ(d::testing::probe_count(), before + 1);
    EXPECT_EQ(editor_index, d::detect());
}

// A body that takes an argument learns the variant it runs in at compile time.
TEST(Dispatch, ABodyTakingTheLevelGetsItsVariantsIndex) {
    for (intptr_t index = 0; index < d::kVariantCount; ++index) {
        if (!d::testing::runnable(index)) continue;
        d::testing::force_index(index);
        EXPECT_EQ(d::dispatch([](auto level) { return intptr_t(decltype(level)::value); }), index);
        EXPECT_EQ(d::vector_registers(index), index == 3 ? 32u : 16u);
    }
    d::testing::force_index(-1);
}

// A loop shaped like the audio path: vector arithmetic, a recursive one-pole
// filter, division, square root and mixed multiply-add expressions that a
// compiler allowed to fuse would round differently on the FMA variant.
std::vector<float> run_loop(const std::vector<float>& in) {
    return d::dispatch([&] {
        std::vector<float> out(in.size());
        F32x4 state = F32x4::zero();
        const F32x4 coeff = F32x4::set(0.1f, 0.2f, 0.3f, 0.4f);
        float z = 0.0f;
        for (size_t i = 0; i + 4 <= in.size(); i += 4) {
            const F32x4 x = F32x4::load_unaligned(&in[i]);
            state = state + (x - state) * coeff;
            const F32x4 shaped = x / (zorvik_simd::abs(x) + F32x4::splat(1.0f));
            const F32x4 y = zorvik_simd::select(x > F32x4::zero(), zorvik_simd::sqrt(zorvik_simd::abs(state)), shaped);
            y.store_unaligned(&out[i]);
            for (size_t k = i; k < i + 4; ++k) {
                z = z * 0.999f + out[k] * 0.001f + in[k] * in[k] * 1e-3f;
                out[k] += z * state.sum();
            }
        }
        return out;
    });
}

TEST(Dispatch, AllVariantsGiveIdenticalOutput) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    std::vector<float> in(4096);
    for (float& x : in) x = dist(rng);

    d::testing::force_index(0);
    const std::vector<float> reference = run_loop(in);
    std::vector<intptr_t> skipped;
    for (intptr_t index = 1; index < d::kVariantCount; ++index) {
        if (!d::testing::runnable(index)) {
            skipped.push_back(index);
            continue;
        }
        d::testing::force_index(index);
        const std::vector<float> got = run_loop(in);
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(reference[i])) << "variant " << index << " sample " << i;
    }
    d::testing::force_index(-1);
    if (!skipped.empty()) GTEST_SKIP() << "this processor cannot run variant " << skipped.front();
}

}  // namespace
