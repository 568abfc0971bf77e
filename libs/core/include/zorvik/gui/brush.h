#pragma once
// Paints of the drawing primitives. A brush is per-quad data that follows the
// primitive's own fields, and turns a pixel position into a colour.
#include <concepts>
#include <cstdint>

#include <tessaline/shader.h>
#include <tessaline/types.h>

namespace zorvik::gui {

// `mask_color` answers the straight-alpha linear colour of a pixel (device
// pixels) from the brush's declared inputs.
template <class B>
concept Brush = tessaline::data::ShaderData<B> &&
                requires(tessaline::types::Float2 position, const typename tessaline::data::Data<B>::Vars& vars) {
                    { B::mask_color(position, vars) } -> std::same_as<tessaline::types::Float4>;
                };

// One colour. Red, green and blue are gamma-encoded: a byte c stands for the
// linear intensity (c/255)²; alpha is linear.
struct BrushSolid {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;

    struct Vars {
        tessaline::types::Int r, g, b, a;
    };
    static Vars shader_vars(tessaline::data::ShaderVars& vars) {
        return Vars{vars.read_uint8(), vars.read_uint8(), vars.read_uint8(), vars.read_uint8()};
    }
    void write(tessaline::data::ShaderDataWriter& writer) const {
        tessaline::data::write(writer, r, g, b, a);
    }
    static tessaline::types::Float4 mask_color(tessaline::types::Float2 position, const Vars& vars);

    // Interpolates every channel, alpha included, in squared space:
    // v = sqrt((y² − x²)·t + x²) with x, y the channels over 255.
    static BrushSolid lerp(BrushSolid from, BrushSolid to, float t);

    bool operator==(const BrushSolid&) const = default;
};

}  // namespace zorvik::gui
