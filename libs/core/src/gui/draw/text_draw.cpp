#include "zorvik/gui/text_draw.h"

#include <functional>
#include <memory>

namespace zorvik::gui::text {

using tessaline::types::Float;
using tessaline::types::Float2;
using tessaline::types::Int;
using tessaline::types::Texture;

tessaline::Image atlas_image() {
    const RgbImage rgb = decode_atlas();
    tessaline::Image image{rgb.width, rgb.height, {}};
    image.rgba.reserve(static_cast<std::size_t>(rgb.width) * rgb.height * 4);
    for (std::size_t i = 0; i + 2 < rgb.rgb.size(); i += 3) {
        image.rgba.insert(image.rgba.end(), {rgb.rgb[i], rgb.rgb[i + 1], rgb.rgb[i + 2], 255});
    }
    return image;
}

GlyphAtlas::Vars GlyphAtlas::shader_vars(tessaline::data::ShaderVars& vars) {
    static const tessaline::TextureLoader loader = std::make_shared<const std::function<tessaline::Image()>>(atlas_image);
    return vars.texture(loader);
}

Float glyph_coverage(Float2 position, Float2 origin, Float size, Float sine, Float cosine,
                     const std::array<Int, 4>& box, Texture atlas) {
    // The pixel in the glyph's unrotated frame, in atlas pixels.
    const Float k = size / kPixelsPerEm;
    const Float2 p = position - origin;
    const Float qx = p.x() * cosine + p.y() * sine;
    const Float qy = p.y() * cosine - p.x() * sine;
    const Float x0 = Float::from(box[0]), y0 = Float::from(box[1]);
    const Float2 extent(Float::from(box[2]) - x0, Float::from(box[3]) - y0);
    const Float2 q = clamp(Float2(qx, qy) / k, Float2::from(0.0f), extent) + Float2(x0, y0);
    const auto t = linear(atlas, q);
    // The median of the three channels is the distance, 0.5 on the outline.
    const Float d = max(min(t.x(), t.y()), min(max(t.x(), t.y()), t.z())) - 0.5f;
    // The field spans kDistanceRange atlas pixels; k turns them into device pixels.
    const Float scaled = d * max(k * kDistanceRange, Float::from(1.0f)) + 0.5f;
    return pow(smoothstep(0.0f, 1.0f, scaled), 0.6993007f);
}

}  // namespace zorvik::gui::text
