// Cost of the ladder voice per oversampled sample and channel, per distortion
// character: 2048-sample blocks (128 host samples at 16x), one channel per call
// on the scalar path, four channels as vector lanes on the other.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/ladder.h"

namespace {

using namespace pemrix;
using namespace pemrix::dsp;

constexpr std::size_t block = 2048;

void voice(benchmark::State& state) {
    const auto kind = static_cast<ParamDistortion>(state.range(0));
    const std::vector<Modulated> records(
        block, Modulated::build({1000.0f, 0.7f, 4.0f, 1.0f, 1.3f}, {1.0f / 44100.0f, 0.25f, 1.0f, kind}));
    std::vector<float> input(block), samples(block);
    for (std::size_t i = 0; i < block; ++i) input[i] = 0.5f * std::sin(0.01f * float(i));
    LadderState<float> ladder{};
    Nonlin nonlin;
    nonlin.init(44100.0f);
    for (auto _ : state) {
        samples = input;
        run_ladder(samples, records, ladder, nonlin, kind, 1.0f);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * block));
    // Seconds per sample (shown in ns by the console reporter).
    state.counters["per_sample"] = benchmark::Counter(double(state.iterations() * block),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Four channels as the lanes of one vector: the same recurrence, four channels per step.
void voice_x4(benchmark::State& state) {
    const auto kind = static_cast<ParamDistortion>(state.range(0));
    const std::vector<Modulated> records(
        block, Modulated::build({1000.0f, 0.7f, 4.0f, 1.0f, 1.3f}, {1.0f / 44100.0f, 0.25f, 1.0f, kind}));
    std::vector<F32x4> input(block), samples(block);
    for (std::size_t i = 0; i < block; ++i) input[i] = F32x4::splat(0.5f * std::sin(0.01f * float(i)));
    LadderState<F32x4> ladder{};
    F32x4 env = F32x4::zero();
    Nonlin nonlin;
    nonlin.init(44100.0f);
    for (auto _ : state) {
        samples = input;
        with_distortion(kind, [&](auto k) {
            ladder_loop<k()>(ladder, env, nonlin.env_coeff, records.data(), samples.data(), block, 0.0f);
        });
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["per_sample"] = benchmark::Counter(double(state.iterations() * block * 4),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Building one coefficient record, which the modulator does whenever its
// control value moves by more than a just-noticeable step.
void record_build(benchmark::State& state) {
    float cv = 0.0f;
    for (auto _ : state) {
        cv += 1e-3f;
        const auto t = modulate({1000.0f, 0.5f, 2.0f, 1.0f, 1.0f}, {2.0f, 0.3f, 6.0f, 0.0f, 1.0f}, cv);
        benchmark::DoNotOptimize(Modulated::build(t, {1.0f / 44100.0f, 0.25f, 1.0f, ParamDistortion::Heavy}));
    }
}

}  // namespace

BENCHMARK(voice)->DenseRange(0, pemrix::dsp::distortion_count - 1)->ArgName("distortion");
BENCHMARK(voice_x4)->DenseRange(0, pemrix::dsp::distortion_count - 1)->ArgName("distortion");
BENCHMARK(record_build);

BENCHMARK_MAIN();
