// Built plug-in libraries side by side through CLAP, as a host drives them:
// ns per stereo host frame at 48 kHz for each library given on the command
// line (NAME=PATH.clap), per oversampling factor (Clean) and per distortion
// character (4x), in host blocks of 128 and 1024 frames of stereo white noise
// at 0.3, the sidechain port connected and silent, cutoff 1 kHz, resonance
// 0.7, drive 4, every other setting at its default. Run with
// --benchmark_enable_random_interleaving=true so the libraries' repetitions
// alternate (bench/compare.sh does).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clap_host.h"
#include "framework/param.h"

namespace {

using testhost::ClapInstance;
using testhost::ClapLibrary;
using testhost::EventList;

constexpr double kRate = 48000.0;
constexpr uint32_t kMaxBlock = 1024;
// Frames of noise cycled through, and of settling before the timed calls.
constexpr uint32_t kNoiseFrames = 1 << 16;
constexpr uint32_t kSettleFrames = 24000;

struct Noise {
    std::vector<float> l, r;
    Noise() : l(kNoiseFrames), r(kNoiseFrames) {
        uint32_t x = 1;
        for (auto* v : {&l, &r})
            for (float& s : *v) {
                x = x * 1664525u + 1013904223u;
                s = 0.3f * (float(x >> 8) / float(1 << 24) * 2.0f - 1.0f);
            }
    }
};

const Noise& noise() {
    static const Noise n;
    return n;
}

void run(benchmark::State& state, const ClapLibrary* lib, int quality, int distortion, uint32_t block) {
    ClapInstance inst(*lib, "zorvik.pemrix");
    if (!inst.ok() || !inst.activate(kRate, kMaxBlock)) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    EventList ev;
    ev.add_param_value(framework::param_hash("xsmpl"), quality);
    ev.add_param_value(framework::param_hash("di"), distortion);
    ev.add_param_value(framework::param_hash("fr"), 1000.0);
    ev.add_param_value(framework::param_hash("re"), 0.7);
    ev.add_param_value(framework::param_hash("dr"), 4.0);
    EventList none;
    std::vector<float> l(block), r(block), sl(block, 0.0f), sr(block, 0.0f);
    float* io[2] = {l.data(), r.data()};
    float* side[2] = {sl.data(), sr.data()};
    const Noise& n = noise();
    uint32_t pos = 0;
    auto call = [&](const EventList& events) {
        if (pos + block > kNoiseFrames) pos = 0;
        std::copy_n(n.l.begin() + pos, block, l.begin());
        std::copy_n(n.r.begin() + pos, block, r.begin());
        pos += block;
        inst.process(io, 2, io, 2, side, 2, block, &events);
    };
    call(ev);
    for (uint32_t done = block; done < kSettleFrames; done += block) call(none);
    for (auto _ : state) {
        call(none);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * block,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The counter is in seconds per frame; shown scaled to ns by the reader (compare.sh).
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<ClapLibrary>> libs;
    static const char* const kCharacters[] = {"Clean", "Subtle", "Heavy", "Warm", "Fuzz", "Chew", "Fold"};
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "usage: plug_bench [benchmark flags] NAME=PATH.clap...\n");
            return 2;
        }
        const std::string name = arg.substr(0, eq);
        auto lib = std::make_unique<ClapLibrary>(arg.substr(eq + 1));
        if (!lib->ok()) {
            std::fprintf(stderr, "%s: %s\n", arg.c_str(), lib->error().c_str());
            return 2;
        }
        const ClapLibrary* l = lib.get();
        libs.push_back(std::move(lib));
        for (uint32_t block : {128u, 1024u}) {
            const std::string tail = "/block:" + std::to_string(block);
            for (int q = 0; q < 4; ++q)
                benchmark::RegisterBenchmark((name + "/X" + std::to_string(2 << q) + "/Clean" + tail).c_str(),
                                             [=](benchmark::State& s) { run(s, l, q, 0, block); });
            for (int k = 1; k < 7; ++k)
                benchmark::RegisterBenchmark((name + "/X4/" + kCharacters[k] + tail).c_str(),
                                             [=](benchmark::State& s) { run(s, l, 1, k, block); });
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
