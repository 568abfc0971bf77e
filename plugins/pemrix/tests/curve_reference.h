#pragma once
// The curve view's formulas in double precision, written out independently of
// the code under test: the analog prototype of the voice and the axes.
#include <algorithm>
#include <cmath>
#include <complex>

#include "dsp/morph_table.h"

namespace curve_reference {

// (1 + r) Σ c_k (1 + s)^(4−k) / ((1 + s)^4 + r (s^4 + 1)) at s = jω.
template <class Taps>
double response(const Taps& c, double w, double r) {
    const std::complex<double> s(0.0, w);
    std::complex<double> n = 0.0;
    for (int k = 0; k < 5; ++k) n += double(c[k]) * std::pow(1.0 + s, 4 - k);
    return std::abs((1.0 + r) * n / (std::pow(1.0 + s, 4) + r * (std::pow(s, 4) + 1.0)));
}

inline double db20(double g) { return 20.0 * std::log10(g); }
inline double pos2freq(double x) { return 30.0 * std::exp2(x / 47.916664); }
inline double freq2pos(double f) { return 47.916664 * std::log2(std::fmax(f, 1.0) / 30.0); }
// Canvas height of a level on an axis of scale s: +65 s dB at 0, -50 s dB at 470.
inline double gain2pos(double db, double s) { return (65.0 * s - db) / (115.0 * s) * 470.0; }
inline double pos2gain(double y, double s) { return 65.0 * s - y * 115.0 * s / 470.0; }

// Height of the curve at x for the morph taps times `gain`, floored at -100 dB.
inline double curve_y(const pemrix::dsp::TapWeights& taps, double gain, double cutoff, double r, double x, double s) {
    double c[5];
    for (int k = 0; k < 5; ++k) c[k] = taps[k] * gain;
    const double h = response(c, pos2freq(x) / cutoff, r);
    return gain2pos(db20(std::fmax(h, 1e-5)), s);
}

// The resonance whose four-pole low-pass peak at gain g reads `level` dB:
// g (1 + q) / (4 − 2q) = 10^(level/20) with q = 1.997 ρ, solved for q.
inline double reso_for(double level, double g) {
    const double h = std::pow(10.0, level / 20.0) / g;
    return std::clamp((4.0 * h - 1.0) / (1.0 + 2.0 * h) / 1.997, 0.0, 1.0);
}

// |1 / (1 + jω)^4|: LP24 at resonance 0.
inline double lp24(double f, double cutoff) { return std::pow(1.0 + (f / cutoff) * (f / cutoff), -2.0); }

}  // namespace curve_reference
