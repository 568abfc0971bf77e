/*
 * Prepares stroked polylines for tiled drawing and computes their coverage. subdivide clips the
 * segments to the window and halves regions along their longer side until a piece is small and
 * holds at most kSlots segments, or is too deep, then hands each such leaf to a callback.
 * leaf_quad packs a leaf's segments as fractions of a frame around it; polyline_coverage rebuilds
 * that frame and measures the distance to the nearest segment. PolylineArc walks an arc as chords
 * by repeated rotation, their number from arc_segment_count.
 */
#include "zorvik/gui/polyline.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "zorvik/gui/geom.h"

namespace zorvik::gui::polyline {

namespace {

// The part of a segment inside `r` by the slab method: t runs from 0 at the
// first end point to 1 at the second. An axis-parallel segment gives
// infinite slab parameters; fmin and fmax skip the NaN of 0·∞.
bool clip(Segment& s, const Rect& r) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float ix = 1.0f / dx, iy = 1.0f / dy;
    const float tx0 = (r.x0 - s.x0) * ix, tx1 = (r.x1 - s.x0) * ix;
    const float ty0 = (r.y0 - s.y0) * iy, ty1 = (r.y1 - s.y0) * iy;
    // Example: (0,0)-(10,0) against x 2..5, y −1..1 gives tx 0.2 and 0.5, ty −∞ and ∞, so t runs
    // 0.2 to 0.5 and the segment becomes (2,0)-(5,0).
    const float tmin = std::fmax(std::fmin(tx0, tx1), std::fmin(ty0, ty1));
    const float tmax = std::fmin(std::fmax(tx0, tx1), std::fmax(ty0, ty1));
    if (!(tmin < 1.0f && tmax > 0.0f)) return false;
    const float t0 = std::fmax(tmin, 0.0f), t1 = std::fmin(tmax, 1.0f);
    s = {s.x0 + dx * t0, s.y0 + dy * t0, s.x0 + dx * t1, s.y0 + dy * t1};
    return true;
}

// Nearest whole pixel, clamped to the 16-bit range; NaN gives 0.
std::uint16_t pixel(float v) {
    return static_cast<std::uint16_t>(std::fmin(std::fmax(std::round(v), 0.0f), 65535.0f));
}

}  // namespace

void PolylineScratch::add_node(std::uint32_t depth, Rect rect, const std::vector<Segment>& from, std::size_t begin,
                               std::size_t end, float margin) {
    // Clipping to the grown rect keeps segments whose stroke reaches into the rect from just
    // outside it.
    const Rect grown{rect.x0 - margin, rect.y0 - margin, rect.x1 + margin, rect.y1 + margin};
    const std::size_t first = stack_.size();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Starts inverted, so the first kept segment sets the box.
    Rect box{kInf, kInf, -kInf, -kInf};
    for (std::size_t i = begin; i < end; ++i) {
        Segment s = from[i];  // by value: `from` may be `stack_`, which the push can move
        if (!clip(s, grown)) continue;
        stack_.push_back(s);
        box = {std::fmin(box.x0, std::fmin(s.x0, s.x1)), std::fmin(box.y0, std::fmin(s.y0, s.y1)),
               std::fmax(box.x1, std::fmax(s.x0, s.x1)), std::fmax(box.y1, std::fmax(s.y0, s.y1))};
    }
    // No segment reaches the rect: no node is made.
    if (stack_.size() == first) return;
    // The node shrinks to its segments' box plus the margin, never beyond the given rect.
    const Rect node{std::fmax(box.x0 - margin, rect.x0), std::fmax(box.y0 - margin, rect.y0),
                    std::fmin(box.x1 + margin, rect.x1), std::fmin(box.y1 + margin, rect.y1)};
    // A node's segments run from first to the end of stack_. This still holds when it is popped,
    // because nodes leave last in, first out, and each leaf cuts stack_ back to its begin.
    pending_.push_back({node, depth, first});
}

void PolylineScratch::subdivide(float width, float window_width, float window_height, LeafFn leaf) {
    stack_.clear();
    pending_.clear();
    // The root clips with the full width as margin; children use half the width plus half a pixel.
    add_node(0, Rect{0.0f, 0.0f, window_width, window_height}, input, 0, input.size(), width);
    const float margin = width / 2.0f + 0.5f;
    while (!pending_.empty()) {
        const Pending node = pending_.back();
        pending_.pop_back();
        const std::size_t end = stack_.size();
        const Rect& r = node.rect;
        const float w = r.x1 - r.x0, h = r.y1 - r.y0;
        const bool small = w <= kMaxLeafSide && h <= kMaxLeafSide && end - node.begin <= kSlots;
        // Past kMaxDepth a node becomes a leaf even with more than kSlots segments.
        if (small || node.depth > kMaxDepth) {
            // The span points into stack_ and is valid only during the call: the leaf's segments
            // are dropped right after it.
            leaf(r, std::span<const Segment>(stack_).subspan(node.begin, end - node.begin), node.depth);
            stack_.resize(node.begin);
            continue;
        }
        Rect first = r, second = r;
        // Splits across the longer side; a square is split at its middle y.
        if (w > h) {
            const float mid = (r.x0 + r.x1) / 2.0f;
            first.x1 = mid;
            second.x0 = mid;
        } else {
            const float mid = (r.y0 + r.y1) / 2.0f;
            first.y1 = mid;
            second.y0 = mid;
        }
        // The halves' segments go after the node's, then down into its place.
        const std::size_t children = pending_.size();
        // Both halves clip the node's segments from stack_ and push theirs after them, the first
        // half's before the second's.
        add_node(node.depth + 1, first, stack_, node.begin, end, margin);
        add_node(node.depth + 1, second, stack_, node.begin, end, margin);
        // Example: a node at 4..10 (6 segments) whose halves push 4 and 3 segments grows stack_ to
        // 17; the copy moves 10..17 to 4..11, the size drops to 11 and the halves' begins go from
        // 10 and 14 to 4 and 8.
        const std::size_t shift = end - node.begin;
        std::copy(stack_.begin() + std::ptrdiff_t(end), stack_.end(), stack_.begin() + std::ptrdiff_t(node.begin));
        stack_.resize(stack_.size() - shift);
        for (std::size_t i = children; i < pending_.size(); ++i) pending_[i].begin -= shift;
    }
}

// One scratch per thread: its buffers keep their capacity across calls and are never shared
// between threads.
PolylineScratch& polyline_scratch() {
    static thread_local PolylineScratch scratch;
    return scratch;
}

LeafQuad leaf_quad(const Rect& rect, std::span<const Segment> segments, float width) {
    LeafQuad quad{};
    const std::uint16_t left = pixel(rect.x0), top = pixel(rect.y0);
    const std::uint16_t right = pixel(rect.x1), bottom = pixel(rect.y1);
    // Top, left, bottom, right, the order pixel_bounds uses.
    quad.bounds = Bounds{top, left, bottom, right};
    // The frame reaches half the stroke and a pixel beyond the quad, so every
    // stroke pixel's nearest segment point lies inside it.
    const float ox = static_cast<float>(left) - (width / 2.0f + 1.0f);
    const float oy = static_cast<float>(top) - (width / 2.0f + 1.0f);
    // Example: left 10, right 30, width 2 give ox 8 and ex 24, so an x of 20 is stored as 0.5.
    const float ex = std::fabs(static_cast<float>(right) - static_cast<float>(left)) + width + 2.0f;
    const float ey = std::fabs(static_cast<float>(bottom) - static_cast<float>(top)) + width + 2.0f;
    // Segments beyond kSlots, possible past kMaxDepth, are left out; unused slots stay zero, a
    // point at the frame's corner.
    const std::size_t n = std::min(segments.size(), kSlots);
    for (std::size_t i = 0; i < n; ++i) {
        const Segment& s = segments[i];
        quad.slots[i] = {{(s.x0 - ox) / ex}, {(s.y0 - oy) / ey}, {(s.x1 - ox) / ex}, {(s.y1 - oy) / ey}};
    }
    return quad;
}

LeafQuad leaf_quad(const PolylineNode& leaf, float width) { return leaf_quad(leaf.rect, leaf.segments, width); }

PolylineTree subdivide(std::vector<Segment> segments, float width, float window_width, float window_height) {
    PolylineScratch scratch;
    scratch.input = std::move(segments);
    PolylineTree tree;
    scratch.subdivide(width, window_width, window_height,
                      [&](const Rect& rect, std::span<const Segment> leaf, std::uint32_t depth) {
                          // Copies the leaf's segments, as the span is valid only during the
                          // callback.
                          tree.leaves.push_back({{leaf.begin(), leaf.end()}, rect, depth});
                      });
    return tree;
}

Segment to_device(Segment s, float scale) {
    // Clamping before scaling keeps huge or infinite coordinates finite.
    auto map = [scale](float v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit) * scale; };
    return {map(s.x0), map(s.y0), map(s.x1), map(s.y1)};
}

// Returns the squared distance; polyline_coverage takes one root after the minimum over all slots.
Float sdf2_segment(Float2 p, Float2 a, Float2 b) {
    const Float2 ba = b - a;
    const Float2 pa = p - a;
    // A zero-length segment (a point, or an empty slot) divides 0 by 0; the
    // clamp's min and max take the bound, leaving the point a.
    const Float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    const Float2 q = pa - ba * h;
    return dot(q, q);
}

Float polyline_coverage(Float2 position, Float4 bounds, Float width,
                        const std::array<PolylineSegment::Vars, kSlots>& slots) {
    const Float pad = width * 0.5f + 1.0f;
    // Rebuilds leaf_quad's frame from the bounds and width, turning the stored fractions back into
    // pixels.
    const Float2 origin(bounds.x() - pad, bounds.y() - pad);
    const Float2 extent(bounds.z() - bounds.x() + width + 2.0f, bounds.w() - bounds.y() + width + 2.0f);
    const Float2 p = position - origin;
    Float d2 = Float::from(99999.0f);
    for (const PolylineSegment::Vars& s : slots) {
        const Float2 a = Float2(s.x0, s.y0) * extent;
        const Float2 b = Float2(s.x1, s.y1) * extent;
        d2 = min(d2, sdf2_segment(p, a, b));
    }
    // A stroke thinner than a pixel is drawn a pixel wide, its coverage scaled by its width.
    const Float one = Float::from(1.0f);
    // Example: width 0.5 is shaded as a one-pixel stroke at half coverage.
    return geom::sdf2mask(d2.sqrt() - max(width, one) * 0.5f) * min(width, one);
}

std::uint32_t arc_segment_count(float radius, float sweep) {
    // The 0.2 floor keeps 0.1/r at most 0.5, so acos gets a valid argument.
    const float r = std::fmax(std::fabs(radius), 0.2f);
    // A chord over angle a lies r·(1 − cos(a/2)) from the arc; at most 0.1.
    const float n = std::ceil((std::fabs(sweep) / 2.0f) / std::acos(1.0f - 0.1f / r));
    // A zero or NaN sweep gives no segments.
    if (!(n > 0.0f)) return 0;
    return n >= static_cast<float>(kMaxArcSegments) ? kMaxArcSegments : static_cast<std::uint32_t>(n);
}

PolylineArc::PolylineArc(float cx, float cy, float radius, float start, float end) : cx_(cx), cy_(cy) {
    constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    const float r = std::fmax(std::fabs(radius), 0.2f);
    // Angles come in degrees; the sweep is limited to one full turn either way.
    const float sweep = std::clamp((end - start) * kRadians, -kTurn, kTurn);
    count_ = arc_segment_count(r, sweep);
    if (count_ == 0) return;
    const float t = sweep / static_cast<float>(count_);
    cos_ = std::cos(t);
    sin_ = std::sin(t);
    // 0° points up (−y) and positive angles turn towards +x, the same direction as the rotation in
    // current and step.
    vx_ = r * std::sin(start * kRadians);
    vy_ = -r * std::cos(start * kRadians);
}

// The chord from the present point to the point one step of t further along.
Segment PolylineArc::current() const {
    const float nx = vx_ * cos_ - vy_ * sin_, ny = vx_ * sin_ + vy_ * cos_;
    return {cx_ + vx_, cy_ + vy_, cx_ + nx, cy_ + ny};
}

void PolylineArc::step() {
    // Advances by rotating the radius vector one step; index_ counts the steps taken.
    const float nx = vx_ * cos_ - vy_ * sin_, ny = vx_ * sin_ + vy_ * cos_;
    vx_ = nx;
    vy_ = ny;
    ++index_;
}

}  // namespace zorvik::gui::polyline
