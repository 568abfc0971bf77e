#pragma once
// Instruction-set dispatch: a performance-critical routine is written once as a
// closure and compiled four times, for four x86-64 levels; one process-wide
// cached probe of the processor picks the variant at run time.
//
//   index 0: the x86-64 baseline (SSE, SSE2)
//   index 1: AVX, AVX2, FMA with SSE3, SSSE3, SSE4.1
//   index 2: SSE3, SSSE3, SSE4.1, SSE4.2
//   index 3: index 1 plus AVX-512 F and VL, for its 32 vector registers: the
//            four-lane code stays four lanes wide, but a loop that holds many
//            states at once keeps them in registers
//
// The project builds with -ffp-contract=off, so no variant fuses a multiply and
// an add: all four compute identical values. Functions the body calls out of
// line (defined in another translation unit) are compiled once, at the baseline.
// A body that takes an argument gets its variant's Level, so it can choose at
// compile time between code that needs the larger register file and code that
// does not (both computing the same values).
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace zorvik_simd::dispatch {

// Processor features the index rules look at, one bit each.
enum Feature : uint32_t {
    kAvx = 1u << 0,
    kAvx2 = 1u << 1,
    kFma = 1u << 2,
    kSse3 = 1u << 3,
    kSse41 = 1u << 4,
    kSse42 = 1u << 5,
    kSsse3 = 1u << 6,
    kAvx512F = 1u << 7,
    kAvx512Vl = 1u << 8,
};
using Features = uint32_t;

inline constexpr Features kAvxLevel = kAvx | kAvx2 | kFma | kSse3 | kSse41 | kSsse3;
inline constexpr Features kSse4Level = kSse3 | kSse41 | kSse42 | kSsse3;
inline constexpr Features kAvx512Level = kAvxLevel | kAvx512F | kAvx512Vl;

// How many variants there are (indices 0 … kVariantCount − 1).
inline constexpr intptr_t kVariantCount = 4;

// The variant a body runs in, as a type.
template <intptr_t I>
struct Level : std::integral_constant<intptr_t, I> {};

// Vector registers the variant of index I may use: 32 with AVX-512, else 16.
constexpr unsigned vector_registers(intptr_t index) { return index == 3 ? 32 : 16; }

// The variant index a processor with these features gets.
constexpr intptr_t index_for(Features f) {
    if ((f & kAvx512Level) == kAvx512Level) return 3;
    if ((f & kAvxLevel) == kAvxLevel) return 1;
    if ((f & kSse4Level) == kSse4Level) return 2;
    return 0;
}

// This processor's features, from the platform's cached feature detection.
Features probe();

// index_for(probe()).
intptr_t detect();

// Each variant inlines the whole call tree of its body. A sanitizer build
// (ZORVIK_SIMD_NO_FLATTEN) keeps the calls: instrumented, the flattened engine
// takes GCC most of an hour to compile, and the variants still compute the same.
#ifdef ZORVIK_SIMD_NO_FLATTEN
#define ZORVIK_SIMD_FLATTEN
#else
#define ZORVIK_SIMD_FLATTEN gnu::flatten,
#endif

namespace detail {
// The chosen index; -1 until the first dispatch anywhere in the process.
// Relaxed: concurrent first probes store the same value.
extern std::atomic<intptr_t> g_selected;
intptr_t detect_and_store();

// body(Level<I>) when the body takes it, else body(). A macro rather than a
// function: flattening stops at a forced-inline helper between the variant
// and the body.
#define ZORVIK_SIMD_CALL_BODY(I)                                                             \
    if constexpr (std::is_invocable_v<Body&, ::zorvik_simd::dispatch::Level<I>>) \
        return body(::zorvik_simd::dispatch::Level<I>{});                                     \
    else                                                                                     \
        return body()

template <class Body>
[[gnu::target("avx,avx2,fma,sse3,sse4.1,ssse3"), ZORVIK_SIMD_FLATTEN gnu::noinline]] decltype(auto) variant_avx(Body& body) {
    ZORVIK_SIMD_CALL_BODY(1);
}

template <class Body>
[[gnu::target("sse3,ssse3,sse4.1,sse4.2"), ZORVIK_SIMD_FLATTEN gnu::noinline]] decltype(auto) variant_sse4(Body& body) {
    ZORVIK_SIMD_CALL_BODY(2);
}

template <class Body>
[[gnu::target("avx,avx2,fma,sse3,sse4.1,ssse3,avx512f,avx512vl"), ZORVIK_SIMD_FLATTEN gnu::noinline]] decltype(auto)
variant_avx512(Body& body) {
    ZORVIK_SIMD_CALL_BODY(3);
}

template <class Body>
decltype(auto) variant_baseline(Body& body) {
    ZORVIK_SIMD_CALL_BODY(0);
}
#undef ZORVIK_SIMD_CALL_BODY
}  // namespace detail

// The cached index, probing on the first call.
inline intptr_t detect_index() {
    const intptr_t index = detail::g_selected.load(std::memory_order_relaxed);
    if (index != -1) [[likely]] return index;
    return detail::detect_and_store();
}

// Runs body() in the variant of the cached index and returns its result. The
// body should be a lambda whose work is inline code (templates, inline
// functions, the vector types) so that each variant gets its own compilation.
template <class Body>
decltype(auto) dispatch(Body&& body) {
    switch (detect_index()) {
        case 0: return detail::variant_baseline(body);
        case 1: return detail::variant_avx(body);
        case 3: return detail::variant_avx512(body);
        default: return detail::variant_sse4(body);
    }
}

// For tests only.
namespace testing {
// The raw cache (-1 before the first probe).
intptr_t selected();
// Overrides the cache: 0 … kVariantCount − 1 forces that variant, -1 forgets the probe.
void force_index(intptr_t index);
// How many times the processor has been probed in this process.
uint64_t probe_count();
// Whether this processor can run the variant of that index.
bool runnable(intptr_t index);
}  // namespace testing

}  // namespace zorvik_simd::dispatch
