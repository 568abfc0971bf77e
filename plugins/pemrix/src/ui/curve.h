#pragma once
// The filter-response curve: the axes of the curve view (shared with the
// spectra), the analog model of the ladder voice's response, and the curve
// drawn from it as a refined and simplified polyline.
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "ui/types.h"
#include "zorvik/gui/brush.h"
#include "zorvik/gui/polyline.h"

namespace pemrix::ui {

// The canvas of the curve view, UI units.
inline constexpr float kCanvasWidth = 460.0f;
inline constexpr float kCanvasHeight = 470.0f;

// Grid of the curve: 512 abscissas 460/511 apart, one of them on the cutoff.
inline constexpr std::size_t kCurvePoints = 512;
inline constexpr float kCurveStep = 0.9001957f;

// Morph tap weights of y0..y4, times the output gain.
using CurveCoeffs = std::array<float, 5>;

// x = 0 at 30 Hz, 47.916664 units per octave; frequencies below 1 Hz count as 1 Hz.
inline float freq2pos(float f) { return 47.916664f * std::log2(std::fmax(f, 1.0f) * 0.033333335f); }
inline float pos2freq(float x) { return 30.0f * std::exp2(0.020869566f * x); }

// +65·s dB at y = 0, −50·s dB at y = 470.
inline float gain2pos(const GainAxis& axis, float db) { return (db - 65.0f * axis.scale) * axis.inv_span * kCanvasHeight; }
inline float pos2gain(const GainAxis& axis, float y) {
    const float s = axis.scale;
    return 65.0f * s + y * (-50.0f * s - 65.0f * s) * (1.0f / kCanvasHeight);
}

// Decibels of a linear gain, floored at −100 dB (NaN too); its inverse.
inline float db(float g) { return 8.68589f * std::log(std::fmax(g, 1e-5f)); }
inline float lin(float d) { return std::exp(0.115129255f * d); }

// |H(jω)| of the voice's analog prototype, ω = f / cutoff, feedback r:
//   H(s) = (1 + r) Σ c_k (1 + s)^(4−k) / ((1 + s)^4 + r (s^4 + 1)),
// four one-poles 1/(1 + s) with the morph taps, and the resonance fed back
// from the sum of the four-pole low- and high-pass. Expanded at s = jω so that
// it is a handful of multiplies. At r = 2 the denominator vanishes at ω = 1.
inline float filter_response(const CurveCoeffs& c, float w, float r) {
    const float w2 = w * w;
    const float w3 = w2 * w;
    const float w4 = w2 * w2;
    const float k = 1.0f + r;
    const float re_n = k * (c[0] * w4 - (6.0f * c[0] + 3.0f * c[1] + c[2]) * w2 + (c[0] + c[1] + c[2] + c[3] + c[4]));
    const float im_n = k * ((4.0f * c[0] + 3.0f * c[1] + 2.0f * c[2] + c[3]) * w - (4.0f * c[0] + c[1]) * w3);
    const float re_d = k * w4 - 6.0f * w2 + k;
    const float im_d = 4.0f * w - 4.0f * w3;
    return std::sqrt((re_n * re_n + im_n * im_n) / (re_d * re_d + im_d * im_d));
}

// What one curve is evaluated from.
struct CurveModel {
    const GainAxis* axis;
    CurveCoeffs coeffs;
    float cutoff;  // Hz
    float r;       // resonance feedback, below 2
};

// Height of the curve at x: the response in dB (floored at −100 dB) on the gain axis.
inline float filter_curve(const CurveModel& m, float x) {
    return gain2pos(*m.axis, db(filter_response(m.coeffs, pos2freq(x) / m.cutoff, m.r)));
}

// The 512 grid abscissas snapped to the cutoff and their heights, computed
// in the processor's dispatch variant.
struct CurveGrid {
    std::array<float, kCurvePoints> x;
    std::array<float, kCurvePoints> y;
};
void filter_curve_grid(const CurveModel& m, CurveGrid& grid);

// The curve as segments (canvas units) for a device scale k: grid segments
// split where they are longer than 4 device pixels (at most five times), then
// runs of points within 0.2 device pixels of one line merged into one
// segment. `out` is cleared first.
void filter_segments(const CurveModel& m, float k, std::vector<zorvik::gui::polyline::Segment>& out);

// Draws one curve into the current frame: with a halo of width + 4 in `halo`
// under it when given, then the line in `brush`.
void draw_filter_response(const GainAxis& axis, const zorvik::gui::BrushSolid& brush,
                          const zorvik::gui::BrushSolid* halo, const CurveCoeffs& coeffs, float width, float cutoff,
                          float r);

// The resonance (0..~1.0015) whose four-pole low-pass peak at output gain g
// lies at height y: bisection on |H(ω = 1)| = g (1 + q) / |2q − 4|, q = 1.997 ρ.
float estimate_reso_from_pos(const GainAxis& axis, float y, float g);

}  // namespace pemrix::ui
