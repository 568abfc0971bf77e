#pragma once
// Band-limited step correction for naive oscillators.

namespace zorvik_dsp {

// Two-sample polynomial residual of a band-limited unit step (polyBLEP), t the
// distance from the edge in samples: −(1 − t)² just after the edge (t in
// [0, 1]), (1 + t)² just before it (t in [−1, 0)), 0 further away. Adding it to
// a naive step rounds the edge over one sample on each side. The sign is that
// of −t, so +0 counts as after the edge and −0 as before; NaN stays NaN.
inline float step_residual(float t) {
    const float v = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
    const float s = __builtin_signbit(t) ? 1.0f : -1.0f;
    return v * v * s + s + 2.0f * v;
}

}  // namespace zorvik_dsp
