// The whole engine through Plug::process: cost per stereo host frame at
// 48 kHz, in host blocks of 512 frames, per distortion character and dispatch
// variant, with a static or automated cutoff, and per oversampling factor
// with and without the modulator moving the cutoff.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "plug.h"
#include "zorvik_simd/dispatch.h"

namespace {

namespace d = zorvik_simd::dispatch;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 512;

struct Engine {
    pemrix::Plug plug;
    pemrix::PlugParams& p;
    std::vector<framework::Param*> params;
    std::vector<float> in_l, in_r, l, r, sl, sr;

    Engine() : p(plug.shared()->params), in_l(kBlock), in_r(kBlock), l(kBlock), r(kBlock), sl(kBlock), sr(kBlock) {
        for (auto& e : p.param_map()) params.push_back(e.param);
        plug.initialize({2, 2, 2}, {kRate, 0, kBlock});
        plug.reset();
        uint32_t x = 1;
        for (auto* v : {&in_l, &in_r, &sl, &sr})
            for (float& s : *v) {
                x = x * 1664525u + 1013904223u;
                s = 0.3f * (float(x >> 8) / float(1 << 24) * 2.0f - 1.0f);
            }
    }
    void settle() {
        for (auto* q : params) q->smoother_retarget(kRate, true);
    }
    // One host call on fresh noise, the smoothers retargeted first as the wrappers do.
    void call() {
        std::copy(in_l.begin(), in_l.end(), l.begin());
        std::copy(in_r.begin(), in_r.end(), r.begin());
        for (auto* q : params) q->smoother_retarget(kRate, false);
        float* main[2] = {l.data(), r.data()};
        const float* side[2] = {sl.data(), sr.data()};
        framework::AudioBuffers b{main, 2, kBlock, side, 2};
        plug.process(b, {});
    }
};

// Seconds per stereo host frame (shown with an SI prefix: "n" is ns).
void per_frame(benchmark::State& state) {
    state.counters["per_frame"] = benchmark::Counter(double(state.iterations() * kBlock),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool force(benchmark::State& state, intptr_t variant) {
    if (variant >= 0 && !d::testing::runnable(variant)) {
        state.SkipWithError("this processor cannot run the variant");
        return false;
    }
    d::testing::force_index(variant);
    return true;
}

void run(benchmark::State& state, Engine& e, bool automate) {
    float target = 1000.0f;
    for (auto _ : state) {
        if (automate) {
            target = target == 1000.0f ? 1200.0f : 1000.0f;
            e.p.cutoff.set_plain(target);
        }
        e.call();
        benchmark::DoNotOptimize(e.l.data());
        benchmark::ClobberMemory();
    }
    d::testing::force_index(-1);
    per_frame(state);
}

// Arguments: dispatch variant, distortion character. Cutoff 1 kHz,
// resonance 0.7, drive 4, 4x, modulator depths 0.
void BM_EngineDistortion(benchmark::State& state) {
    if (!force(state, state.range(0))) return;
    Engine e;
    e.p.distortion.set_plain(float(state.range(1)));
    e.p.resonance.set_plain(0.7f);
    e.p.drive.set_plain(4.0f);
    e.settle();
    run(state, e, false);
}
BENCHMARK(BM_EngineDistortion)->ArgNames({"variant", "distortion"})->ArgsProduct({{0, 2, 1}, {0, 1, 2, 3, 4, 5, 6}});

// Argument: whether the cutoff glides all the time (2-sample sub-blocks).
void BM_EngineCutoff(benchmark::State& state) {
    if (!force(state, -1)) return;
    Engine e;
    e.p.resonance.set_plain(0.7f);
    e.settle();
    run(state, e, state.range(0) != 0);
}
BENCHMARK(BM_EngineCutoff)->ArgNames({"automated"})->Arg(0)->Arg(1);

// Arguments: quality (factor 2, 4, 8, 16), whether a 5 Hz sine modulates the
// cutoff by 2 octaves (records rebuilt as it moves) or no depth is set.
void BM_EngineQuality(benchmark::State& state) {
    if (!force(state, -1)) return;
    Engine e;
    e.p.quality.set_plain(float(state.range(0)));
    e.p.resonance.set_plain(0.7f);
    e.p.mod_type.set_plain(float(pemrix::ParamModulator::Sine));
    e.p.mod_freq.set_plain(5.0f);
    e.p.cutoff_mod.set_plain(state.range(1) != 0 ? 2.0f : 0.0f);
    e.settle();
    run(state, e, false);
}
BENCHMARK(BM_EngineQuality)->ArgNames({"quality", "modulator"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
