#pragma once
// Four lanes of f32 and their lane masks: the one spelling of vector code.
// Only baseline x86-64 instructions (SSE, SSE2) appear here; the dispatch
// variants recompile these inline bodies with wider instruction forms.
#include <emmintrin.h>

#include <array>
#include <cstdint>

// Vector helpers and the per-sample steps built on them are forced inline, so
// each dispatch variant compiles them with its own instruction forms. A
// sanitizer build (ZORVIK_SIMD_NO_FLATTEN) keeps them as calls: instrumented,
// the forced inlining makes the engine's files take GCC far too long.
#ifdef ZORVIK_SIMD_NO_FLATTEN
#define ZORVIK_SIMD_INLINE inline
#define ZORVIK_SIMD_INLINE_LAMBDA
#else
#define ZORVIK_SIMD_INLINE [[gnu::always_inline]] inline
#define ZORVIK_SIMD_INLINE_LAMBDA __attribute__((always_inline))
#endif

namespace zorvik_simd {

// Per-lane truth value: every bit of a lane set, or none.
struct M32x4 {
    __m128 v;

    ZORVIK_SIMD_INLINE static M32x4 from_bools(bool a, bool b, bool c, bool d) {
        return {_mm_castsi128_ps(_mm_setr_epi32(-int(a), -int(b), -int(c), -int(d)))};
    }
    // Bit i is lane i.
    ZORVIK_SIMD_INLINE uint32_t bits() const { return uint32_t(_mm_movemask_ps(v)); }
    ZORVIK_SIMD_INLINE bool any() const { return bits() != 0; }
    ZORVIK_SIMD_INLINE bool all() const { return bits() == 0xf; }

    ZORVIK_SIMD_INLINE friend M32x4 operator&(M32x4 a, M32x4 b) { return {_mm_and_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend M32x4 operator|(M32x4 a, M32x4 b) { return {_mm_or_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend M32x4 operator^(M32x4 a, M32x4 b) { return {_mm_xor_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend M32x4 operator~(M32x4 a) {
        return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))};
    }
};

struct F32x4 {
    __m128 v;

    ZORVIK_SIMD_INLINE static F32x4 zero() { return {_mm_setzero_ps()}; }
    ZORVIK_SIMD_INLINE static F32x4 splat(float x) { return {_mm_set1_ps(x)}; }
    // Lane 0 is a.
    ZORVIK_SIMD_INLINE static F32x4 set(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    // p must be 16-byte aligned.
    ZORVIK_SIMD_INLINE static F32x4 load(const float* p) { return {_mm_load_ps(p)}; }
    ZORVIK_SIMD_INLINE static F32x4 load_unaligned(const float* p) { return {_mm_loadu_ps(p)}; }
    ZORVIK_SIMD_INLINE void store(float* p) const { _mm_store_ps(p, v); }
    ZORVIK_SIMD_INLINE void store_unaligned(float* p) const { _mm_storeu_ps(p, v); }

    ZORVIK_SIMD_INLINE std::array<float, 4> to_array() const {
        std::array<float, 4> out;
        _mm_storeu_ps(out.data(), v);
        return out;
    }
    ZORVIK_SIMD_INLINE float first() const { return _mm_cvtss_f32(v); }
    // Lane i of the result is lane Li of this vector.
    template <int L0, int L1, int L2, int L3>
    ZORVIK_SIMD_INLINE F32x4 shuffle() const {
        return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(L3, L2, L1, L0))};
    }

    // ((lane0 + lane1) + lane2) + lane3, in that order on every variant.
    ZORVIK_SIMD_INLINE float sum() const {
        __m128 s = _mm_add_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
        s = _mm_add_ss(s, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)));
        s = _mm_add_ss(s, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)));
        return _mm_cvtss_f32(s);
    }

    ZORVIK_SIMD_INLINE friend F32x4 operator+(F32x4 a, F32x4 b) { return {_mm_add_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend F32x4 operator-(F32x4 a, F32x4 b) { return {_mm_sub_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend F32x4 operator*(F32x4 a, F32x4 b) { return {_mm_mul_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend F32x4 operator/(F32x4 a, F32x4 b) { return {_mm_div_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend F32x4 operator-(F32x4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
    ZORVIK_SIMD_INLINE F32x4& operator+=(F32x4 b) { return *this = *this + b; }
    ZORVIK_SIMD_INLINE F32x4& operator-=(F32x4 b) { return *this = *this - b; }
    ZORVIK_SIMD_INLINE F32x4& operator*=(F32x4 b) { return *this = *this * b; }
    ZORVIK_SIMD_INLINE F32x4& operator/=(F32x4 b) { return *this = *this / b; }

    ZORVIK_SIMD_INLINE friend M32x4 operator<(F32x4 a, F32x4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend M32x4 operator<=(F32x4 a, F32x4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend M32x4 operator>(F32x4 a, F32x4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend M32x4 operator>=(F32x4 a, F32x4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
    ZORVIK_SIMD_INLINE friend M32x4 operator==(F32x4 a, F32x4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
    // True in a lane where either operand is NaN.
    ZORVIK_SIMD_INLINE friend M32x4 operator!=(F32x4 a, F32x4 b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
};

// Per lane a < b ? a : b (b when either is NaN).
ZORVIK_SIMD_INLINE F32x4 min(F32x4 a, F32x4 b) { return {_mm_min_ps(a.v, b.v)}; }
// Per lane a > b ? a : b (b when either is NaN).
ZORVIK_SIMD_INLINE F32x4 max(F32x4 a, F32x4 b) { return {_mm_max_ps(a.v, b.v)}; }
ZORVIK_SIMD_INLINE F32x4 abs(F32x4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
ZORVIK_SIMD_INLINE F32x4 sqrt(F32x4 a) { return {_mm_sqrt_ps(a.v)}; }
ZORVIK_SIMD_INLINE F32x4 clamp(F32x4 x, F32x4 lo, F32x4 hi) { return min(max(x, lo), hi); }
// Per lane: mask ? a : b.
ZORVIK_SIMD_INLINE F32x4 select(M32x4 mask, F32x4 a, F32x4 b) {
    return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
}

// Lanes 0 and 1 of a and b, alternating: {a0, b0, a1, b1}.
ZORVIK_SIMD_INLINE F32x4 interleave_low(F32x4 a, F32x4 b) { return {_mm_unpacklo_ps(a.v, b.v)}; }

// Spin-wait hint for busy loops.
ZORVIK_SIMD_INLINE void pause() { _mm_pause(); }

}  // namespace zorvik_simd
