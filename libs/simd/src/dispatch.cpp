/*
 * Probes the processor's features and keeps the chosen variant index in a shared atomic. detect
 * maps probe()'s feature bits through index_for, and detect_and_store publishes that index to
 * g_selected, which holds -1 until the first store. The testing functions read or overwrite the
 * index and report whether this processor can run a given variant.
 */
#include "zorvik_simd/dispatch.h"

namespace zorvik_simd::dispatch {
namespace {
// Counts calls to detect only, so a test can check that one probe serves every dispatch; probe
// called directly, as runnable does, is not counted.
std::atomic<uint64_t> g_probes{0};
}

namespace detail {
std::atomic<intptr_t> g_selected{-1};

intptr_t detect_and_store() {
    const intptr_t index = detect();
    g_selected.store(index, std::memory_order_relaxed);
    return index;
}
}  // namespace detail

Features probe() {
    // Constructors of other libraries may run before libgcc's own initialisation.
    __builtin_cpu_init();
    Features f = 0;
    if (__builtin_cpu_supports("avx")) f |= kAvx;
    if (__builtin_cpu_supports("avx2")) f |= kAvx2;
    if (__builtin_cpu_supports("fma")) f |= kFma;
    if (__builtin_cpu_supports("sse3")) f |= kSse3;
    if (__builtin_cpu_supports("sse4.1")) f |= kSse41;
    if (__builtin_cpu_supports("sse4.2")) f |= kSse42;
    if (__builtin_cpu_supports("ssse3")) f |= kSsse3;
    // libgcc reports these only when the system saves the AVX-512 registers.
    if (__builtin_cpu_supports("avx512f")) f |= kAvx512F;
    if (__builtin_cpu_supports("avx512vl")) f |= kAvx512Vl;
    return f;
}

intptr_t detect() {
    g_probes.fetch_add(1, std::memory_order_relaxed);
    return index_for(probe());
}

namespace testing {
intptr_t selected() { return detail::g_selected.load(std::memory_order_relaxed); }
void force_index(intptr_t index) { detail::g_selected.store(index, std::memory_order_relaxed); }
uint64_t probe_count() { return g_probes.load(std::memory_order_relaxed); }
bool runnable(intptr_t index) {
    const Features f = probe();
    // Index 0 is the baseline and always runs; 1 to 3 need every bit of their level's mask, and
    // any other index is not runnable.
    switch (index) {
        case 0: return true;
        case 1: return (f & kAvxLevel) == kAvxLevel;
        case 2: return (f & kSse4Level) == kSse4Level;
        case 3: return (f & kAvx512Level) == kAvx512Level;
        default: return false;
    }
}
}  // namespace testing

}  // namespace zorvik_simd::dispatch
