// One steady frame of the product's editor, run in this process as the
// editor host runs it, on Mesa's software renderer off-screen: the wall time
// of the whole frame (GL finished), the editor thread's CPU time (building
// the frame, encoding its quads, handing them to GL) and the heap allocations
// the frame makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "offscreen_editor.h"

namespace {

std::atomic<long> allocations{0};

void BM_EditorFrame(benchmark::State& state) {
    const float zoom = static_cast<float>(state.range(0));
    pemrix::offscreen::private_preferences(zoom);
    pemrix::offscreen::OffscreenEditor editor(zoom);
    if (!editor.error().empty()) {
        state.SkipWithError(editor.error().c_str());
        return;
    }
    // Past the colour glide and the programs' first builds: a steady frame.
    for (int i = 0; i < 120; ++i) editor.frame();
    editor.finish();
    long allocs = 0;
    for (auto _ : state) {
        const long before = allocations.load(std::memory_order_relaxed);
        editor.frame();
        allocs += allocations.load(std::memory_order_relaxed) - before;
        editor.finish();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EditorFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Every allocation of the process is counted (Mesa's worker threads allocate
// little once its programs are built).
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
