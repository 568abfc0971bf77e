#pragma once
// Scalar spellings of the lane operations the per-sample DSP templates use.
// The templates are written over a lane type V: `float` here (one channel per
// call), or a four-lane vector whose free functions of the same names are
// found by argument-dependent lookup (lanes over channels).
#include <cmath>

namespace pemrix::dsp {

inline float abs(float x) { return std::fabs(x); }
inline float sqrt(float x) { return std::sqrt(x); }
inline float sin(float x) { return std::sin(x); }
inline float min(float a, float b) { return b < a ? b : a; }
inline float select(bool mask, float if_true, float if_false) { return mask ? if_true : if_false; }

}  // namespace pemrix::dsp
