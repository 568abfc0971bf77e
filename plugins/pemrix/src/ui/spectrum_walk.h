#pragma once
// The spectrum's levels as a line: interpolation between bins and the walk
// that places about one point per device pixel on the curve view's axis.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ui/curve.h"

namespace pemrix::ui {

inline constexpr std::size_t kFftLength = 1024;
inline constexpr std::size_t kSpectrumBins = 512;  // the bin at half the sample rate is left out
using SpectrumLevels = std::array<float, kSpectrumBins>;

// Level of bin l: magnitude in dB plus a tilt of 2.8 dB per octave above 5 Hz.
inline float spectrum_level(float magnitude, float frequency) {
    return 8.68589f * std::log(std::fmax(magnitude, 1e-7f)) + 2.8f * std::log2(std::fmax(frequency, 5.0f));
}

// The levels of one analysis with their sample rate. Anything past the last
// bin, and a level that is not finite, reads as silence at its frequency.
struct SpectrumView {
    const SpectrumLevels& levels;
    float sample_rate;

    float bin_frequency(std::size_t i) const { return (float(i) * 0.0009765625f) * sample_rate; }
    float floor(std::size_t i) const { return spectrum_level(0.0f, bin_frequency(i)); }
    float at(std::size_t i) const {
        if (i >= kSpectrumBins || !std::isfinite(levels[i])) return floor(i);
        return levels[i];
    }
    // Fractional bin index of a frequency.
    float index(float f) const { return f / sample_rate * float(kFftLength); }

    // Catmull-Rom through the bins around index p (negative and NaN read as 0).
    float sample(float p) const {
        const std::size_t i = p >= 1.0f ? (p < 1e9f ? std::size_t(p) : std::size_t(1e9f)) : 0;
        const float t = p - float(i);
        const float y0 = at(i == 0 ? 0 : i - 1), y1 = at(i), y2 = at(i + 1), y3 = at(i + 2);
        return y1 + 0.5f * t *
                        ((y2 - y0) + t * ((2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) + t * (3.0f * (y1 - y2) + y3 - y0)));
    }

    // The highest level met stepping from index pa to pb: both ends and every
    // whole bin strictly between; NaN operands are passed over.
    float pinpoint(float pa, float pb) const {
        float v = std::fmax(sample(pa), sample(pb));
        // Bins past the last all read the floor; one of them stands for the rest.
        const float hi = std::fmin(std::floor(pb), float(kSpectrumBins + 1));
        for (float j = std::fmax(std::ceil(pa), 0.0f); j < hi; j += 1.0f) v = std::fmax(v, at(std::size_t(j)));
        return v;
    }
};

// Walks the bins left to right and calls emit(x0, y0, x1, y1) for every step
// of the line (canvas units), one step per device pixel at device scale k.
template <class Emit>
void walk_spectrum(const SpectrumView& s, const GainAxis& axis, float k, Emit&& emit) {
    float px = 0.0f;
    float py = gain2pos(axis, s.sample(s.index(30.0f)));
    const float pixel = 1.0f / k;
    for (std::size_t l = 0; l < kSpectrumBins; ++l) {
        const float xa = freq2pos(s.bin_frequency(l));
        const float xb = freq2pos(s.bin_frequency(l + 1));
        if (xb < 0.0f) continue;
        if (xa > kCanvasWidth) break;
        const float lo = std::fmax(xa, 0.0f);
        const float w = std::fmin(xb, kCanvasWidth) - lo;
        const float steps = std::ceil(w / pixel);
        const uint32_t n = steps > 0.0f ? (steps < 4294967295.0f ? uint32_t(steps) : UINT32_MAX) : 0;
        for (uint32_t j = 0; j < n; ++j) {
            const float x = float(j) * w / float(n) + lo;
            const float y = gain2pos(axis, s.pinpoint(s.index(pos2freq(px)), s.index(pos2freq(x))));
            emit(px, py, x, y);
            px = x;
            py = y;
        }
    }
}

}  // namespace pemrix::ui
