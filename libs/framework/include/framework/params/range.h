#pragma once
// Value ranges of parameters and the mapping between a plain value and the
// normalised 0..1 value hosts automate.
#include <cstdint>

namespace framework {

// 2^x: the skew factor of a range whose curve is given in octaves.
float skew_factor(float x);

// The skew factor that puts the middle of the decibel interval [min_db, max_db]
// at normalised 0.5 for a range over the matching gain factors:
//   c = (min_db + max_db) / 2, g(x) = 10^(x / 20) (0 at or below -100 dB),
//   factor = -ln 2 / ln((g(c) - g(min_db)) / (g(max_db) - g(min_db))).
float gain_skew_factor(float min_db, float max_db);

// A continuous range. Linear maps n = (v - min) / (max - min); Skewed raises
// that to the power `factor` (and back: v = min + n^(1 / factor) * (max - min)).
struct FloatRange {
    float min = 0.0f;
    float max = 1.0f;
    float factor = 1.0f;  // 1 for a linear range

    static constexpr FloatRange linear(float min, float max) { return {min, max, 1.0f}; }
    static constexpr FloatRange skewed(float min, float max, float factor) { return {min, max, factor}; }

    float clamp(float plain) const;
    float normalize(float plain) const;        // clamps first
    float unnormalize(float normalized) const; // clamps the normalised value to 0..1
};

// A whole-number range over min..max; a normalised value rounds to the nearest
// whole number.
struct IntRange {
    int32_t min = 0;
    int32_t max = 1;

    int32_t clamp(int32_t plain) const;
    float normalize(int32_t plain) const;
    int32_t unnormalize(float normalized) const;
    int32_t step_count() const { return max - min; }
};

}  // namespace framework
