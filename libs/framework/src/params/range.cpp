/*
 * Maps plain parameter values to 0..1 and back. FloatRange bends the linear position by a power
 * curve given by factor, where 1 means linear, and clamps on both sides. skew_factor and
 * gain_skew_factor compute such factors, the latter so that the midpoint of a decibel range lands
 * on normalised one half. IntRange maps linearly and rounds back to whole values.
 */
#include "framework/params/range.h"

#include <cmath>

namespace framework {
namespace {

float clamp01(float n) { return std::fmax(0.0f, std::fmin(1.0f, n)); }  // NaN gives 0

float db_to_gain(float db) { return db > -100.0f ? std::pow(10.0f, db / 20.0f) : 0.0f; }

}  // namespace

float skew_factor(float x) { return std::exp2(x); }

float gain_skew_factor(float min_db, float max_db) {
    const float lo = db_to_gain(min_db);
    const float mid = db_to_gain((min_db + max_db) / 2.0f);
    const float hi = db_to_gain(max_db);
    // Solves t^factor = 1/2 for t = (mid - lo)/(hi - lo), the gain-domain position of the decibel
    // midpoint.
    return -std::log(2.0f) / std::log((mid - lo) / (hi - lo));
}

float FloatRange::clamp(float plain) const { return std::fmax(min, std::fmin(max, plain)); }

float FloatRange::normalize(float plain) const {
    const float t = (clamp(plain) - min) / (max - min);
    // With factor 2, a plain value a quarter of the way through the range normalises to 0.0625.
    return factor == 1.0f ? t : std::pow(t, factor);
}

float FloatRange::unnormalize(float normalized) const {
    float n = clamp01(normalized);
    // The inverse power undoes normalize's curve before scaling back into the range.
    if (factor != 1.0f) n = std::pow(n, 1.0f / factor);
    return clamp(min + n * (max - min));
}

int32_t IntRange::clamp(int32_t plain) const { return plain < min ? min : plain > max ? max : plain; }

float IntRange::normalize(int32_t plain) const {
    // A range holding a single value maps to 0, which also avoids dividing by zero.
    if (max == min) return 0.0f;
    return static_cast<float>(clamp(plain) - min) / static_cast<float>(max - min);
}

int32_t IntRange::unnormalize(float normalized) const {
    // Halves round away from zero.
    const float steps = std::round(clamp01(normalized) * static_cast<float>(max - min));
    return clamp(min + static_cast<int32_t>(steps));
}

}  // namespace framework
