#pragma once
// Cheap rational approximations of functions the coefficient code needs.

namespace zorvik_dsp {

// cot(π f) for a normalised frequency f in (0, 0.5): the prewarped gain of a
// bilinear-transform filter with its corner at f, without a tangent call.
//   cot(π f) ≈ (x (0.63325667 x − 2.672292) + 0.62847692) / ((1.9744184 − 1.8992155 x) f),  x = f²
inline float freq2g_apx(float f) {
    const float x = f * f;
    return (x * (0.63325667f * x - 2.672292f) + 0.62847692f) / ((1.9744184f - 1.8992155f * x) * f);
}

}  // namespace zorvik_dsp
