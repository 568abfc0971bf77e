/*
 * Stateless drawing helpers: a handle made of layered circles, and a dashed line sent to one
 * polyline call as a batch of short segments.
 */
#include "ui/handles.h"

#include <cmath>
#include <vector>

#include "zorvik/gui/geom.h"
#include "zorvik/gui/polyline.h"

namespace pemrix::ui::style {

namespace geom = zorvik::gui::geom;

void draw_handle(float x, float y, float h, const zorvik::gui::BrushSolid& a, const zorvik::gui::BrushSolid& b) {
    if (h <= 0.2f) {
        geom::circle_fill(a, x, y, 6.5f);
    } else {
        // At h = 1 the disc reaches radius 10.5 and the ring is 2 wide.
        geom::circle_fill(a, x, y, 4.0f * h + 6.5f);
        geom::circle_stroke(b, x, y, 7.5f, 2.0f * h);
    }
    // Drawn last so the dot sits on top of the disc and ring.
    geom::circle_fill(b, x, y, 4.5f);
}

void dashed(float px, float py, float qx, float qy, const zorvik::gui::BrushSolid& brush) {
    using zorvik::gui::polyline::Segment;
    // Kept per thread and cleared on each call, so repeated draws reuse its storage.
    static thread_local std::vector<Segment> dashes;
    dashes.clear();
    const float length = std::hypot(qx - px, qy - py);
    const float ex = (qx - px) / length, ey = (qy - py) / length;
    // A length of 20 gives dashes starting at 6, 12 and 18.
    for (int k = 1; 6.0f * float(k) < length; ++k) {
        const float t0 = 6.0f * float(k), t1 = t0 + 0.6f;
        dashes.push_back({px + t0 * ex, py + t0 * ey, px + t1 * ex, py + t1 * ey});
    }
    zorvik::gui::polyline::polyline(brush, std::span<const Segment>(dashes), 2.5f);
}

}  // namespace pemrix::ui::style
