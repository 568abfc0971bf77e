// The oversampler around an empty voice: cost per stereo host frame of the
// up- and downsampling cascades at each factor, in each dispatch variant.
#include <benchmark/benchmark.h>

#include <random>

#include "dsp/xsample.h"
#include "zorvik_simd/dispatch.h"

namespace {

namespace d = zorvik_simd::dispatch;

constexpr size_t kBlock = 128;

// Arguments: dispatch variant index, quality index (factor 2, 4, 8, 16).
void BM_XsampleStereo(benchmark::State& state) {
    const intptr_t variant = state.range(0);
    const auto quality = pemrix::ParamQuality(state.range(1));
    if (!d::testing::runnable(variant)) {
        state.SkipWithError("this processor cannot run the variant");
        return;
    }
    d::testing::force_index(variant);
    pemrix::dsp::Xsampler xs(2);
    zorvik_dsp::BlockBuffer<float> block(kBlock, 2);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (size_t c = 0; c < 2; ++c)
        for (float& x : block.as_mut().get_channel_mut(c)) x = dist(rng);
    for (auto _ : state) {
        d::dispatch([&] {
            xs.process(quality, block.as_mut(), std::nullopt,
                       [](zorvik_dsp::BlockBufferMut<float> os, auto) { benchmark::DoNotOptimize(os.get_channel(0)[0]); });
        });
        benchmark::ClobberMemory();
    }
    d::testing::force_index(-1);
    // Seconds per stereo host frame (shown with an SI prefix: "n" is ns).
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations() * kBlock), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_XsampleStereo)->ArgNames({"variant", "quality"})->ArgsProduct({{0, 2, 1}, {0, 1, 2, 3}});

}  // namespace
