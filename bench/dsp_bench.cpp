// Ring appends (the editor captures on the audio thread) and the spectrum FFT.
#include <benchmark/benchmark.h>

#include <complex>
#include <random>
#include <vector>

#include "zorvik_dsp/block/fft.h"
#include "zorvik_dsp/buffer/heap.h"

namespace {

// Seed 1 gives every run and every benchmark the same samples, spread evenly over -1..1.
std::vector<float> noise(size_t n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = dist(rng);
    return v;
}

// Each pass pushes 4096 single samples into a 1024-slot ring, four times its length, so the timed
// loop keeps going round the ring.
void BM_RingPush(benchmark::State& state) {
    zorvik_dsp::heap::Buffer<float> ring(1024);
    const auto in = noise(4096);
    for (auto _ : state) {
        for (float x : in) ring.push(x);
        // Reading tap 0 after the pushes keeps the compiler from discarding them.
        benchmark::DoNotOptimize(ring.ctap(0));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
BENCHMARK(BM_RingPush);

// Slices of 128 and 1000 fit in the 1024-slot ring; 4096 is four times its length.
void BM_RingPushSlice(benchmark::State& state) {
    zorvik_dsp::heap::Buffer<float> ring(1024);
    const auto in = noise(size_t(state.range(0)));
    for (auto _ : state) {
        ring.push_slice(in);
        benchmark::DoNotOptimize(ring.ctap(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RingPushSlice)->Arg(128)->Arg(1000)->Arg(4096);

void BM_Fft(benchmark::State& state) {
    zorvik_dsp::Fft fft(size_t(state.range(0)), 1);
    const auto in = noise(size_t(state.range(0)));
    std::vector<float> work(in.size());
    for (auto _ : state) {
        // Copies the input back each pass so every transform starts from the same samples,
        // whatever run leaves in work.
        work = in;
        // The callback reads bin 1 so the spectrum is not optimised away.
        fft.run(work, [](std::span<const std::complex<float>> s) { benchmark::DoNotOptimize(s[1]); });
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Fft)->Arg(1024)->Arg(4096);

}  // namespace
