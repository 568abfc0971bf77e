#pragma once
// One-pole low-pass steps shared by envelopes, smoothers and the limiter.
#include <array>
#include <cmath>

namespace zorvik_dsp {

// Coefficient of a one-pole with a time constant of t samples: 1 − e^(−1/t),
// so the step response reaches 1 − 1/e after t samples. Below 1e-7 samples
// (zero, negative or NaN) there is no smoothing: 1.
inline float lp1_coeff(float t) {
    if (!(t >= 1e-7f)) return 1.0f;
    const float u = -1.0f / t;
    // e^u underflows for u < −104; keep the limit explicit and exact.
    const float e = u < -104.0f ? 0.0f : std::exp(u);
    return 1.0f - e;
}

// One step towards x: the new state.
inline float lp1(float state, float x, float c) { return state + (x - state) * c; }

// One step with separate coefficients {rise, fall}; a tie counts as rising.
inline float lp1_ar(float state, float x, std::array<float, 2> c) { return lp1(state, x, state > x ? c[1] : c[0]); }

}  // namespace zorvik_dsp
