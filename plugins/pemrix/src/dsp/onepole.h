#pragma once
// One-pole smoothing steps shared by the envelope followers and the limiter.
#include <array>
#include <cmath>

#include "dsp/lanes.h"

namespace pemrix::dsp {

// Coefficient of a one-pole low-pass with a time constant of t samples:
// 1 - exp(-1/t); no smoothing (1) for t below 1e-7, zero and negative included.
inline float lp1_coeff(float t) {
    if (!(t >= 1e-7f)) return 1.0f;
    const float u = -1.0f / t;
    const float e = u < -104.0f ? 0.0f : std::exp(u);
    return 1.0f - e;
}

template <class V>
ZORVIK_SIMD_INLINE V lp1(V state, V x, V c) {
    return state + (x - state) * c;
}

// Separate coefficients for a rising and a falling input, [rise, fall]; a tie rises.
template <class V>
ZORVIK_SIMD_INLINE V lp1_ar(V state, V x, const std::array<float, 2>& c) {
    return lp1(state, x, select(state > x, splat<V>(c[1]), splat<V>(c[0])));
}

}  // namespace pemrix::dsp
