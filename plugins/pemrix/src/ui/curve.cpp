/*
 * Turns the filter model into drawable line segments. It samples the response on a fixed grid
 * placed relative to the cutoff position, subdivides long spans, and merges nearly collinear
 * points. The result is drawn with an optional wider halo underneath. A bisection search maps a
 * vertical position back to a resonance value.
 */
#include "ui/curve.h"

#include <algorithm>

#include "zorvik/gui/draw_target.h"
#include "zorvik/gui/imp/util.h"
#include "zorvik_simd/dispatch.h"

namespace pemrix::ui {

using zorvik::gui::polyline::Segment;

// Each x comes from snap_to_grid, given the step position, the cutoff's position and the step;
// each y is filter_curve evaluated there.
void filter_curve_grid(const CurveModel& m, CurveGrid& grid) {
    zorvik_simd::dispatch::dispatch([&] {
        const float xc = freq2pos(m.cutoff);
        for (std::size_t i = 0; i < kCurvePoints; ++i) {
            const float x = zorvik::gui::imp::util::snap_to_grid(float(i) * kCurveStep, xc, kCurveStep);
            grid.x[i] = x;
            grid.y[i] = filter_curve(m, x);
        }
    });
}

namespace {

struct Point {
    float x, y;
};

// Collinear merge over the points of one curve, and the recursive refinement
// that feeds it.
struct Merger {
    const CurveModel& model;
    float split2;     // squared length above which a segment is split
    float tolerance;  // largest distance of a point from the merged line
    std::vector<Segment>& out;
    Point anchor;
    Point last;
    float slope = 0.0f;
    bool has_slope = false;

    // The first point after an anchor fixes the slope. A later point farther than the tolerance
    // (measured vertically) from that line closes the segment anchor→last, and a new line starts
    // at last, aimed at p.
    void merge(Point p) {
        if (!has_slope) {
            slope = (p.y - anchor.y) / (p.x - anchor.x);
            has_slope = true;
        }
        const float err = std::fabs(p.y - (anchor.y + (p.x - anchor.x) * slope));
        if (err > tolerance) {  // false for NaN
            out.push_back({anchor.x, anchor.y, last.x, last.y});
            slope = (p.y - last.y) / (p.x - last.x);
            anchor = last;
        }
        last = p;
    }

    // Halves a span at its x midpoint, evaluating the curve there. Depths 0 through 4 may split,
    // so one grid span yields at most 32 pieces. Only b is merged, because a was already merged as
    // the previous b or is the start.
    void maybe_split(int depth, Point a, Point b) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        if (depth <= 4 && dx * dx + dy * dy > split2) {
            const float xm = (a.x + b.x) * 0.5f;
            const Point mid{xm, filter_curve(model, xm)};
            maybe_split(depth + 1, a, mid);
            maybe_split(depth + 1, mid, b);
            return;
        }
        merge(b);
    }
};

}  // namespace

// k is the draw scale: at k = 2 the split length is 2 and the tolerance 0.1. The final push closes
// the segment still open in the merger.
void filter_segments(const CurveModel& m, float k, std::vector<Segment>& out) {
    out.clear();
    CurveGrid grid;
    filter_curve_grid(m, grid);
    const Point start{0.0f, filter_curve(m, 0.0f)};
    const float split = 4.0f / k;
    Merger merger{m, split * split, 0.2f / k, out, start, start};
    for (std::size_t i = 0; i + 1 < kCurvePoints; ++i)
        merger.maybe_split(0, {grid.x[i], grid.y[i]}, {grid.x[i + 1], grid.y[i + 1]});
    out.push_back({merger.anchor.x, merger.anchor.y, merger.last.x, merger.last.y});
}

// The halo is stroked first and 4 wider, so the main line lies on top of it.
void draw_filter_response(const GainAxis& axis, const zorvik::gui::BrushSolid& brush,
                          const zorvik::gui::BrushSolid* halo, const CurveCoeffs& coeffs, float width, float cutoff,
                          float r) {
    // Kept across calls so that a steady frame reuses its storage.
    static thread_local std::vector<Segment> segments;
    filter_segments({&axis, coeffs, cutoff, r}, zorvik::gui::draw_target::scale(), segments);
    const std::span<const Segment> view(segments);
    if (halo) zorvik::gui::polyline::polyline(*halo, view, width + 4.0f);
    zorvik::gui::polyline::polyline(brush, view, width);
}

// Fifteen bisection halvings move rho from 0.5 by 0.25, 0.125, and so on, so the result stays
// between 2^-15 and 1 - 2^-15. Each step turns rho into q = 1.997*rho, clamped to 0..2. For rho =
// 0.5, q = 0.9985, giving a peak of g*1.9985/2.003 ≈ 0.998g. That peak's position is compared with
// y.
float estimate_reso_from_pos(const GainAxis& axis, float y, float g) {
    float rho = 0.5f;
    float step = 1.0f;
    for (int i = 0; i < 15; ++i) {
        step *= 0.5f;
        const float q = std::clamp(1.997f * rho, 0.0f, 2.0f);
        const float peak = g * (1.0f + q) / std::fabs(2.0f * q - 4.0f);
        if (y < gain2pos(axis, db(peak))) rho += step;
        else rho -= step;
    }
    return std::fmax(rho, 0.0f);
}

}  // namespace pemrix::ui
