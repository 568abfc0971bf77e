// One steady frame of the product's editor, run in this process as the
// editor host runs it, on Mesa's software renderer off-screen: the wall time
// of the whole frame (GL finished), the editor thread's CPU time (building
// the frame, encoding its quads, handing them to GL) and the heap allocations
// the frame makes.
#include <benchmark/benchmark.h>

#include "alloc_watch.h"
#include "offscreen_editor.h"

namespace {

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
        {
            const alloc_watch::Watch watch;
            editor.frame();
            allocs += alloc_watch::allocations;
        }
        editor.finish();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EditorFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
