#pragma once
// Lane operations of the per-sample DSP templates. The templates are written
// over a lane type V: `float` (one channel per call) or `zorvik_simd::F32x4`
// (four channels as lanes). Both spell the same operations, so a vector lane
// computes exactly the samples of the scalar path.
#include <cmath>
#include <type_traits>

#include "zorvik_simd/f32x4.h"
#include "zorvik_simd/sin.h"

namespace pemrix::dsp {

using zorvik_simd::F32x4;

ZORVIK_SIMD_INLINE float abs(float x) { return std::fabs(x); }
ZORVIK_SIMD_INLINE float sqrt(float x) { return std::sqrt(x); }
ZORVIK_SIMD_INLINE float min(float a, float b) { return b < a ? b : a; }
ZORVIK_SIMD_INLINE float select(bool mask, float if_true, float if_false) { return mask ? if_true : if_false; }

// The vector sine of zorvik_simd (found for F32x4 by argument lookup), also
// for one channel, so that a lane and the scalar path give the same samples.
ZORVIK_SIMD_INLINE float sin(float x) { return zorvik_simd::sin(F32x4::splat(x)).first(); }
// sin a with the quadrant estimate t ≈ a · 2/π (see zorvik_simd::sin_with_quadrant).
ZORVIK_SIMD_INLINE float sin_with_quadrant(float a, float t) {
    return zorvik_simd::sin_with_quadrant(F32x4::splat(a), F32x4::splat(t)).first();
}

// One value in every lane.
template <class V>
ZORVIK_SIMD_INLINE V splat(float x) {
    if constexpr (std::is_same_v<V, float>) return x;
    else return V::splat(x);
}

}  // namespace pemrix::dsp
