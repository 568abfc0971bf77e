#pragma once
// Drawing of laid-out text: one quad per glyph, whose pixels read the
// multi-channel distance field of the embedded atlas.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include <tessaline/shader.h>
#include <tessaline/types.h>

#include "zorvik/gui/brush.h"
#include "zorvik/gui/draw_target.h"
#include "zorvik/gui/encode.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/text.h"

namespace zorvik::gui::text {

// The embedded glyph atlas as a texture input of the renderer; no per-quad data.
struct GlyphAtlas {
    using Vars = tessaline::types::Texture;
    static Vars shader_vars(tessaline::data::ShaderVars& vars);
    void write(tessaline::data::ShaderDataWriter&) const {}
};

// The decoded atlas in RGBA (opaque); stops when it cannot be decoded.
tessaline::Image atlas_image();

// Coverage of a pixel at `position` of the glyph whose box's top-left corner
// is at `origin` (device pixels), drawn at `size` device pixels per em.
tessaline::types::Float glyph_coverage(tessaline::types::Float2 position, tessaline::types::Float2 origin,
                                       tessaline::types::Float size, tessaline::types::Float sine,
                                       tessaline::types::Float cosine, const std::array<tessaline::types::Int, 4>& box,
                                       tessaline::types::Texture atlas);

template <Brush B>
struct ShaderGlyph {
    float x = 0, y = 0;  // box top-left corner, device pixels
    float size = 0;      // device pixels per em
    encode::Range11 sine, cosine;
    std::array<std::uint16_t, 4> box{};  // atlas pixels x0, y0, x1, y1
    B brush;
    GlyphAtlas atlas;

    struct Vars {
        tessaline::types::Float x, y, size, sine, cosine;
        std::array<tessaline::types::Int, 4> box;
        typename tessaline::data::Data<B>::Vars brush;
        tessaline::types::Texture atlas;
    };
    static Vars shader_vars(tessaline::data::ShaderVars& v) {
        using tessaline::data::declare;
        return Vars{declare<float>(v),
                    declare<float>(v),
                    declare<float>(v),
                    declare<encode::Range11>(v),
                    declare<encode::Range11>(v),
                    declare<std::array<std::uint16_t, 4>>(v),
                    declare<B>(v),
                    declare<GlyphAtlas>(v)};
    }
    void write(tessaline::data::ShaderDataWriter& w) const {
        tessaline::data::write(w, x, y, size, sine, cosine, box, brush, atlas);
    }
    static tessaline::types::Float4 draw(const tessaline::shader::DrawContext<ShaderGlyph>& c) {
        const Vars& v = c.vars;
        const auto a = glyph_coverage(c.position, tessaline::types::Float2(v.x, v.y), v.size, v.sine, v.cosine,
                                      v.box, v.atlas);
        return geom::paint<B>(c.position, v.brush, a);
    }
};

// Draws the text and returns the rectangle of all its glyph boxes (UI units),
// the same as text_measure: a text without glyphs gives the empty rectangle
// at the anchor. Nothing is drawn in a size measurement.
template <Brush B>
Rect text(const B& brush, std::string_view string, const TextOptions& options) {
    const auto [sine, cosine] = sin_cos(options.rotation);
    const float s = draw_target::scale();
    const std::span<const TextGlyph> glyphs = layout_scratch(string, options);
    if (glyphs.empty()) return {options.x, options.y, options.x, options.y};
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Rect all{kInf, kInf, -kInf, -kInf};
    for (const TextGlyph& g : glyphs) {
        const float x = g.x * s, y = g.y * s;
        const Rect r = box_bounds(x, y, g.w * s, g.h * s, sine, cosine);
        draw_target::draw(ShaderGlyph<B>{x, y, options.size * s, {sine}, {cosine}, g.box, brush, {}}, geom::pixel_bounds(r.x0, r.y0, r.x1, r.y1));
        all = unite(all, r);
    }
    return {all.x0 / s, all.y0 / s, all.x1 / s, all.y1 / s};
}

}  // namespace zorvik::gui::text
