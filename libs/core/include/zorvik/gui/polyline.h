#pragma once
// Strokes made of straight segments with round caps and joins. The window is
// cut recursively into rectangles of at most 64 × 64 device pixels holding at
// most twelve segments each; every such rectangle is one quad whose pixels
// take the distance to the nearest of its segments.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

#include <tessaline/shader.h>
#include <tessaline/types.h>

#include "zorvik/gui/brush.h"
#include "zorvik/gui/draw_target.h"
#include "zorvik/gui/encode.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/imp/util.h"

namespace zorvik::gui::polyline {

using tessaline::Bounds;
using tessaline::types::Float;
using tessaline::types::Float2;
using tessaline::types::Float4;

static constexpr std::size_t kSlots = 12;
static constexpr float kMaxLeafSide = 64.0f;  // keeps 8-bit coordinates within a quarter pixel
static constexpr std::uint32_t kMaxDepth = 8;  // deeper nodes are leaves whatever they hold
static constexpr float kCoordinateLimit = 100000.0f;  // UI units
// An arc never yields more segments than this, whatever its radius.
static constexpr std::uint32_t kMaxArcSegments = 4096;

struct Segment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Segment&) const = default;
};

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A segment in its quad's frame, every coordinate in 0..1.
struct PolylineSegment {
    encode::Range01 x0, y0, x1, y1;

    struct Vars {
        Float x0, y0, x1, y1;
    };
    static Vars shader_vars(tessaline::data::ShaderVars& v) {
        using tessaline::data::declare;
        return Vars{declare<encode::Range01>(v), declare<encode::Range01>(v), declare<encode::Range01>(v),
                    declare<encode::Range01>(v)};
    }
    void write(tessaline::data::ShaderDataWriter& w) const { tessaline::data::write(w, x0, y0, x1, y1); }
};

using Slots = std::array<PolylineSegment, kSlots>;

// Squared distance from p to the segment ab.
Float sdf2_segment(Float2 p, Float2 a, Float2 b);
// Coverage of a pixel at `position` of a stroke of width `width` along the
// slots, in the frame the quad's bounds and the width define.
Float polyline_coverage(Float2 position, Float4 bounds, Float width,
                        const std::array<PolylineSegment::Vars, kSlots>& slots);

template <Brush B>
struct ShaderPolyline {
    float width = 0;
    B brush;
    Slots segments{};

    struct Vars {
        Float width;
        typename tessaline::data::Data<B>::Vars brush;
        std::array<PolylineSegment::Vars, kSlots> segments;
    };
    static Vars shader_vars(tessaline::data::ShaderVars& v) {
        using tessaline::data::declare;
        return Vars{declare<float>(v), declare<B>(v), declare<Slots>(v)};
    }
    void write(tessaline::data::ShaderDataWriter& w) const { tessaline::data::write(w, width, brush, segments); }
    static Float4 draw(const tessaline::shader::DrawContext<ShaderPolyline>& c) {
        const Float m = polyline_coverage(c.position, c.bounds, c.vars.width, c.vars.segments);
        return geom::paint<B>(c.position, c.vars.brush, m);
    }
};

struct PolylineNode {
    std::vector<Segment> segments;
    Rect rect;
    std::uint32_t depth = 0;
};

struct PolylineTree {
    std::vector<PolylineNode> leaves;
};

// The storage a stroke is cut up in. It keeps its capacity from one stroke to
// the next, so that a steady frame's strokes allocate nothing once the first
// frames have grown it; each thread that draws has its own (polyline_scratch).
class PolylineScratch {
public:
    // The stroke's segments in device pixels, filled by the caller.
    std::vector<Segment> input;

    using LeafFn = imp::util::FunctionRef<void(const Rect& rect, std::span<const Segment> segments,
                                               std::uint32_t depth)>;
    // Cuts `input` for a stroke of width `width` over a window of the given
    // size (all device pixels) and calls `leaf` for every leaf, in the order
    // subdivide lists them. Nodes are halved along their longer side until
    // every node is small and holds at most twelve segments, or is at the
    // depth limit; each keeps its segments clipped to it grown by half the
    // stroke and half a pixel. The segments passed to `leaf` last for the call.
    void subdivide(float width, float window_width, float window_height, LeafFn leaf);

private:
    // A node waiting to be cut. The segments of the pending nodes lie in
    // `stack_` in the order of the nodes, so the last node's are at its end.
    struct Pending {
        Rect rect;
        std::uint32_t depth;
        std::size_t begin;
    };
    // Clips segments [begin, end) of `from` to `rect` grown by `margin` onto
    // the end of `stack_`; when any remain, pends a node over their bounding
    // box grown by `margin`, within `rect`.
    void add_node(std::uint32_t depth, Rect rect, const std::vector<Segment>& from, std::size_t begin,
                  std::size_t end, float margin);

    std::vector<Segment> stack_;
    std::vector<Pending> pending_;
};

// This thread's scratch; strokes drawn from inside a LeafFn must not use it.
PolylineScratch& polyline_scratch();

struct LeafQuad {
    Bounds bounds;
    Slots slots;
};
// The quad of a leaf for a stroke of width `width` (device pixels): bounds
// rounded from its rectangle, and its first twelve segments in the frame
// that reaches W/2 + 1 pixels beyond the bounds.
LeafQuad leaf_quad(const Rect& rect, std::span<const Segment> segments, float width);
LeafQuad leaf_quad(const PolylineNode& leaf, float width);

// The subdivision of `segments` (device pixels) over a window of the given
// size (device pixels) for a stroke of width `width`.
PolylineTree subdivide(std::vector<Segment> segments, float width, float window_width, float window_height);

// Segments in UI units mapped to device pixels, coordinates clamped first.
Segment to_device(Segment segment, float scale);

// Draws the stroke of all segments (UI units) with round caps and joins.
template <Brush B, std::ranges::input_range R>
    requires std::convertible_to<std::ranges::range_reference_t<R>, Segment>
void polyline(const B& brush, R&& segments, float width) {
    const float s = draw_target::scale();
    const float w = width * s;
    PolylineScratch& scratch = polyline_scratch();
    scratch.input.clear();
    for (Segment segment : segments) scratch.input.push_back(to_device(segment, s));
    scratch.subdivide(w, draw_target::width() * s, draw_target::height() * s,
                      [&](const Rect& rect, std::span<const Segment> leaf, std::uint32_t) {
                          const LeafQuad quad = leaf_quad(rect, leaf, w);
                          draw_target::draw(ShaderPolyline<B>{w, brush, quad.slots}, quad.bounds);
                      });
}

// The chords of a circular arc, generated one by one: angles in degrees from
// straight up, clockwise on the screen; a negative sweep runs counter-clockwise.
class PolylineArc {
public:
    PolylineArc(float cx, float cy, float radius, float start, float end);

    std::uint32_t size() const { return count_; }

    class Iterator {
    public:
        using value_type = Segment;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        explicit Iterator(PolylineArc* arc) : arc_(arc) {}
        Segment operator*() const { return arc_->current(); }
        Iterator& operator++() {
            arc_->step();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return arc_->done(); }

    private:
        PolylineArc* arc_ = nullptr;
    };

    Iterator begin() { return Iterator(this); }
    std::default_sentinel_t end() { return {}; }

private:
    Segment current() const;
    void step();
    bool done() const { return index_ >= count_; }

    std::uint32_t count_ = 0;
    std::uint32_t index_ = 0;
    float vx_ = 0, vy_ = 0;        // radius vector of the current point
    float cos_ = 1, sin_ = 0;      // of the step angle
    float cx_ = 0, cy_ = 0;
};

// The fewest chords whose sagitta stays at or below 0.1 UI units (radius
// below 0.2 counts as 0.2), capped at kMaxArcSegments.
std::uint32_t arc_segment_count(float radius, float sweep_radians);

inline PolylineArc polyline_arc(float cx, float cy, float radius, float start, float end) {
    return PolylineArc(cx, cy, radius, start, end);
}

}  // namespace zorvik::gui::polyline
