#pragma once
// Filled and stroked rounded boxes, circles and round-ended arcs. Each is one
// quad whose pixels take their coverage from a signed distance; the functions
// here only compute the quad's record and its pixel bounds.
#include <tessaline/shader.h>
#include <tessaline/types.h>

#include "zorvik/gui/brush.h"
#include "zorvik/gui/draw_target.h"
#include "zorvik/gui/encode.h"

namespace zorvik::gui::geom {

using tessaline::Bounds;
using tessaline::types::Float;
using tessaline::types::Float2;
using tessaline::types::Float4;

// A half sweep whose cosine lies below this is a full ring.
static constexpr float kRingCosine = -0.9999f;

// Signed distance from p to a box of half size b centred on the origin whose
// corners are rounded with radius r (negative inside).
Float round_rect(Float2 p, Float2 half_size, Float radius);
// Coverage of a pixel at signed distance d (pixels) from an edge: a smooth
// band 1.18 pixels wide centred on the edge.
Float sdf2mask(Float d);
// The brush's colour at `position` with its alpha times `coverage`.
template <Brush B>
Float4 paint(Float2 position, const typename tessaline::data::Data<B>::Vars& brush, Float coverage) {
    return B::mask_color(position, brush) * Float4(1.0f, 1.0f, 1.0f, coverage);
}
// (p.x·cos − p.y·sin, p.x·sin + p.y·cos)
Float2 rotate(Float2 p, Float sine, Float cosine);

// Whole-pixel bounds enclosing the rectangle (floor of the left and top
// edges, ceiling of the right and bottom ones), each clamped to 0..65535.
Bounds pixel_bounds(float left, float top, float right, float bottom);
// Pixel bounds of a box centred on (cx, cy) with half extents (w, h) turned
// by the rotation of the given sine and cosine; device pixels.
Bounds box_bounds(float cx, float cy, float w, float h, float sine, float cosine);
// Pixel bounds of an arc stroke of centre-line radius r and width w whose
// middle points along (sine, −cosine) and which reaches the half sweep of
// sine sh and cosine ch to each side; device pixels.
Bounds arc_bounds(float cx, float cy, float r, float w, float sine, float cosine, float sh, float ch);

template <Brush B>
struct ShaderRectFill {
    float x = 0, y = 0, half_width = 0, half_height = 0, sine = 0, cosine = 1, radius = 0;
    B brush;

    struct Vars {
        Float x, y, half_width, half_height, sine, cosine, radius;
        typename tessaline::data::Data<B>::Vars brush;
    };
    static Vars shader_vars(tessaline::data::ShaderVars& v) {
        using tessaline::data::declare;
        return Vars{declare<float>(v), declare<float>(v), declare<float>(v), declare<float>(v),
                    declare<float>(v), declare<float>(v), declare<float>(v), declare<B>(v)};
    }
    void write(tessaline::data::ShaderDataWriter& w) const {
        tessaline::data::write(w, x, y, half_width, half_height, sine, cosine, radius, brush);
    }
    static Float4 draw(const tessaline::shader::DrawContext<ShaderRectFill>& c) {
        const Vars& v = c.vars;
        const Float2 q = rotate(c.position - Float2(v.x, v.y), v.sine, v.cosine);
        // A box thinner than a pixel is drawn a pixel wide, its coverage scaled by its area.
        const Float half = Float::from(0.5f);
        const Float2 size(max(v.half_width, half), max(v.half_height, half));
        const Float d = round_rect(q, size, v.radius);
        const Float thin = min(v.half_width, half) * min(v.half_height, half) * 4.0f;
        return paint<B>(c.position, v.brush, sdf2mask(d) * thin);
    }
};

template <Brush B>
struct ShaderRectStroke {
    float x = 0, y = 0, half_width = 0, half_height = 0, sine = 0, cosine = 1, stroke_width = 0, radius = 0;
    B brush;

    struct Vars {
        Float x, y, half_width, half_height, sine, cosine, stroke_width, radius;
        typename tessaline::data::Data<B>::Vars brush;
    };
    static Vars shader_vars(tessaline::data::ShaderVars& v) {
        using tessaline::data::declare;
        return Vars{declare<float>(v), declare<float>(v), declare<float>(v), declare<float>(v), declare<float>(v),
                    declare<float>(v), declare<float>(v), declare<float>(v), declare<B>(v)};
    }
    void write(tessaline::data::ShaderDataWriter& w) const {
        tessaline::data::write(w, x, y, half_width, half_height, sine, cosine, stroke_width, radius, brush);
    }
    static Float4 draw(const tessaline::shader::DrawContext<ShaderRectStroke>& c) {
        const Vars& v = c.vars;
        const Float2 q = rotate(c.position - Float2(v.x, v.y), v.sine, v.cosine);
        const Float d = round_rect(q, Float2(v.half_width, v.half_height), v.radius);
        return paint<B>(c.position, v.brush, sdf2mask(d.abs() - v.stroke_width * 0.5f));
    }
};

// The arc's distance: the point turned into the arc's frame (its middle on the
// negative y axis) and folded onto the right half; within the swept angle the
// distance is to the circle, beyond it to the arc's end point.
Float arc_distance(Float2 p, Float radius, Float sine, Float cosine, Float half_sine, Float half_cosine);

template <Brush B>
struct ShaderArcSolid {
    float x = 0, y = 0, radius = 0, stroke_width = 0;
    encode::Range11 sine, cosine, half_sine, half_cosine;
    B brush;

    struct Vars {
        Float x, y, radius, stroke_width, sine, cosine, half_sine, half_cosine;
        typename tessaline::data::Data<B>::Vars brush;
    };
    static Vars shader_vars(tessaline::data::ShaderVars& v) {
        using tessaline::data::declare;
        return Vars{declare<float>(v),           declare<float>(v),           declare<float>(v),
                    declare<float>(v),           declare<encode::Range11>(v), declare<encode::Range11>(v),
                    declare<encode::Range11>(v), declare<encode::Range11>(v), declare<B>(v)};
    }
    void write(tessaline::data::ShaderDataWriter& w) const {
        tessaline::data::write(w, x, y, radius, stroke_width, sine, cosine, half_sine, half_cosine, brush);
    }
    static Float4 draw(const tessaline::shader::DrawContext<ShaderArcSolid>& c) {
        const Vars& v = c.vars;
        const Float d = arc_distance(c.position - Float2(v.x, v.y), v.radius, v.sine, v.cosine, v.half_sine,
                                     v.half_cosine);
        return paint<B>(c.position, v.brush, sdf2mask(d - v.stroke_width * 0.5f));
    }
};

// A filled rounded box centred on (x, y); UI units.
template <Brush B>
void rect_fill(const B& brush, float x, float y, float half_width, float half_height, float radius) {
    const float s = draw_target::scale();
    const ShaderRectFill<B> r{x * s, y * s, half_width * s, half_height * s, 0.0f, 1.0f, radius * s, brush};
    // One pixel of margin for the smooth edge.
    draw_target::draw(r, box_bounds(r.x, r.y, r.half_width + 1.0f, r.half_height + 1.0f, 0.0f, 1.0f));
}

// The outline of the same box, the stroke centred on its edge.
template <Brush B>
void rect_stroke(const B& brush, float x, float y, float half_width, float half_height, float radius,
                 float stroke_width) {
    const float s = draw_target::scale();
    const ShaderRectStroke<B> r{x * s, y * s, half_width * s, half_height * s, 0.0f, 1.0f, stroke_width * s,
                                radius * s, brush};
    const float pad = r.stroke_width * 0.5f + 1.0f;
    draw_target::draw(r, box_bounds(r.x, r.y, r.half_width + pad, r.half_height + pad, 0.0f, 1.0f));
}

template <Brush B>
void circle_fill(const B& brush, float x, float y, float radius) {
    rect_fill(brush, x, y, radius, radius, radius);
}

template <Brush B>
void circle_stroke(const B& brush, float x, float y, float radius, float stroke_width) {
    rect_stroke(brush, x, y, radius, radius, radius, stroke_width);
}

struct ArcFrame {
    float sine, cosine, half_sine, half_cosine;
};
// The rotation and the half sweep (degrees) as sines and cosines; the half
// sweep is taken by magnitude and stops at a full turn.
ArcFrame arc_frame(float rotation, float half_sweep);

// A circular arc stroke with round ends centred on (x, y): at rotation 0 its
// middle points straight up, positive rotations turn it clockwise, and it
// reaches `half_sweep` degrees to each side of its middle (180 or more: a ring).
template <Brush B>
void arc(const B& brush, float x, float y, float radius, float stroke_width, float rotation, float half_sweep) {
    const float s = draw_target::scale();
    const ArcFrame f = arc_frame(rotation, half_sweep);
    const ShaderArcSolid<B> r{x * s,      y * s,      radius * s,        stroke_width * s, {f.sine},
                              {f.cosine}, {f.half_sine}, {f.half_cosine}, brush};
    draw_target::draw(r, arc_bounds(r.x, r.y, r.radius, r.stroke_width, f.sine, f.cosine, f.half_sine,
                                    f.half_cosine));
}

}  // namespace zorvik::gui::geom
