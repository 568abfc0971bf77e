#include "zorvik/gui/geom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zorvik/gui/brush.h"

namespace zorvik::gui {

using tessaline::types::Float;
using tessaline::types::Float2;
using tessaline::types::Float4;
using tessaline::Bounds;

Float4 BrushSolid::mask_color(Float2, const Vars& v) {
    // The squares of the gamma-encoded channels are exact in integers.
    const Float r = Float::from(v.r * v.r) / 65025.0f;
    const Float g = Float::from(v.g * v.g) / 65025.0f;
    const Float b = Float::from(v.b * v.b) / 65025.0f;
    return Float4(r, g, b, Float::from(v.a) / 255.0f);
}

BrushSolid BrushSolid::lerp(BrushSolid from, BrushSolid to, float t) {
    auto channel = [t](std::uint8_t a, std::uint8_t b) {
        const float x = static_cast<float>(a) / 255.0f;
        const float y = static_cast<float>(b) / 255.0f;
        const float radicand = (y * y - x * x) * t + x * x;
        // A negative radicand (t outside 0..1) reads as 0.
        const float v = radicand > 0.0f ? std::sqrt(radicand) * 255.0f : 0.0f;
        return static_cast<std::uint8_t>(std::fmin(std::fmax(v, 0.0f), 255.0f));
    };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a)};
}

namespace geom {

namespace {
// NaN gives 0.
std::uint16_t edge(float v) { return static_cast<std::uint16_t>(std::fmin(std::fmax(v, 0.0f), 65535.0f)); }
}  // namespace

Bounds pixel_bounds(float left, float top, float right, float bottom) {
    return Bounds{edge(std::floor(top)), edge(std::floor(left)), edge(std::ceil(bottom)), edge(std::ceil(right))};
}

Float round_rect(Float2 p, Float2 half_size, Float radius) {
    // q = |p| − b + r; distance = |max(q, 0)| + min(max(q.x, q.y), 0) − r
    const Float2 q = p.abs() - half_size + radius;
    const Float outside = max(q, Float2::from(0.0f)).len();
    const Float inside = min(max(q.x(), q.y()), Float::from(0.0f));
    return outside + inside - radius;
}

Float sdf2mask(Float d) { return 1.0f - smoothstep(-0.59f, 0.59f, d); }

Float2 rotate(Float2 p, Float sine, Float cosine) {
    const Float x = p.x() * cosine - p.y() * sine;
    const Float y = p.x() * sine + p.y() * cosine;
    return Float2(x, y);
}

Float arc_distance(Float2 p, Float radius, Float sine, Float cosine, Float half_sine, Float half_cosine) {
    const Float qx = (p.x() * cosine + p.y() * sine).abs();
    const Float qy = p.y() * cosine - p.x() * sine;
    const Float2 q(qx, qy);
    // e: the unit direction of the arc's right end.
    const Float2 e(half_sine, -half_cosine);
    const Float to_circle = (q.len() - radius).abs();
    const Float to_end = (q - e * radius).len();
    const Float to_arc = select(gt(e.y() * qx, e.x() * qy), to_circle, to_end);
    // A full ring has both ends at its bottom; the angle test alone would
    // also send the fold line through its top (q.x = 0) to the ends.
    return select(gt(Float::from(kRingCosine), half_cosine), to_circle, to_arc);
}

Bounds box_bounds(float cx, float cy, float w, float h, float sine, float cosine) {
    const float ex = std::fmax(std::fabs(w * cosine - h * sine), std::fabs(w * cosine + h * sine));
    const float ey = std::fmax(std::fabs(w * sine + h * cosine), std::fabs(h * cosine - w * sine));
    return pixel_bounds(cx - ex, cy - ey, cx + ex, cy + ey);
}

Bounds arc_bounds(float cx, float cy, float r, float w, float sn, float cs, float sh, float ch) {
    if (ch < kRingCosine) {
        const float reach = r + w / 2.0f + 1.0f;
        return pixel_bounds(cx - reach, cy - reach, cx + reach, cy + reach);
    }
    const float pad = w * 0.5f + 1.0f;
    // End points in screen directions (y down); the middle points along (sn, −cs).
    const float e1x = sn * ch - cs * sh, e1y = -(cs * ch + sn * sh);
    const float e2x = sn * ch + cs * sh, e2y = sn * sh - cs * ch;
    // The arc passes the circle's extreme point in direction u when the angle
    // between u and its middle is below the half sweep: (ch − cos)·(ch − 1) > 0.
    const bool left = (ch + sn) * (ch - 1.0f) > 0.0f;
    const bool right = (ch - sn) * (ch - 1.0f) > 0.0f;
    const bool top = (ch - cs) * (ch - 1.0f) > 0.0f;
    const bool bottom = (ch + cs) * (ch - 1.0f) > 0.0f;
    const float x0 = left ? -1.0f : std::fmin(e1x, e2x);
    const float x1 = right ? 1.0f : std::fmax(e1x, e2x);
    const float y0 = top ? -1.0f : std::fmin(e1y, e2y);
    const float y1 = bottom ? 1.0f : std::fmax(e1y, e2y);
    return pixel_bounds(cx + r * x0 - pad, cy + r * y0 - pad, cx + r * x1 + pad, cy + r * y1 + pad);
}

ArcFrame arc_frame(float rotation, float half_sweep) {
    constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
    const float h = std::fmin(std::fabs(half_sweep * kRadians), std::numbers::pi_v<float>);
    const float theta = rotation * kRadians;
    return {std::sin(theta), std::cos(theta), std::sin(h), std::cos(h)};
}

}  // namespace geom
}  // namespace zorvik::gui
