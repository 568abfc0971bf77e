#include "ui/style.h"

#include <algorithm>
#include <cmath>

namespace pemrix::ui::style {
namespace {

using tessaline::types::Float;
using tessaline::types::Float4;

struct Lab {
    float l, a, b, alpha;
};

float to_linear(float c) { return c >= 0.04045f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f; }
float to_srgb(float x) { return x >= 0.0031308f ? 1.055f * std::pow(x, 0.41666666f) - 0.055f : 12.92f * x; }

// Björn Ottosson's OKLab: linear sRGB -> LMS (M1), cube roots, -> Lab (M2).
Lab to_oklab(const Color& c) {
    const float r = to_linear(c[0]), g = to_linear(c[1]), b = to_linear(c[2]);
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s, c[3]};
}

// The inverse: Lab -> cube roots of LMS, cubes, -> linear sRGB.
Color from_oklab(const Lab& p) {
    const float l_ = p.l + 0.3963377774f * p.a + 0.2158037573f * p.b;
    const float m_ = p.l - 0.1055613458f * p.a - 0.0638541728f * p.b;
    const float s_ = p.l - 0.0894841775f * p.a - 1.2914855480f * p.b;
    const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    return {to_srgb(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s),
            to_srgb(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s),
            to_srgb(-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s), p.alpha};
}

constexpr Color rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

struct CharacterColors {
    Palette light, dark;
};
// Indexed by the distortion character: Clean, Subtle, Heavy, Warm, Fuzz, Chew, Fold.
constexpr std::array<CharacterColors, 7> characters{{
    {{rgb(0.93f, 0.95f, 1.0f), rgb(0.15f, 0.16f, 0.2f)}, {rgb(0.04f, 0.04f, 0.04f), rgb(0.85f, 0.87f, 0.9f)}},
    {{rgb(0.48f, 0.6f, 0.82f), rgb(1.0f, 1.0f, 1.0f)}, {rgb(0.04f, 0.08f, 0.16f), rgb(0.48f, 0.6f, 0.82f)}},
    {{rgb(0.95f, 0.2f, 0.2f), rgb(1.0f, 1.0f, 1.0f)}, {rgb(0.08f, 0.03f, 0.03f), rgb(0.95f, 0.3f, 0.3f)}},
    {{rgb(0.92f, 0.55f, 0.25f), rgb(1.0f, 1.0f, 1.0f)}, {rgb(0.1f, 0.05f, 0.03f), rgb(0.95f, 0.6f, 0.34f)}},
    {{rgb(0.4f, 0.13f, 0.8f), rgb(1.0f, 1.0f, 1.0f)}, {rgb(0.08f, 0.04f, 0.13f), rgb(0.75f, 0.34f, 0.95f)}},
    {{rgb(0.6f, 0.4f, 0.8f), rgb(1.0f, 1.0f, 1.0f)}, {rgb(0.07f, 0.06f, 0.14f), rgb(0.65f, 0.45f, 0.85f)}},
    {{rgb(0.45f, 0.45f, 0.55f), rgb(1.0f, 1.0f, 1.0f)}, {rgb(0.08f, 0.08f, 0.15f), rgb(0.55f, 0.55f, 0.65f)}},
}};
constexpr Palette simple{rgb(0.04f, 0.04f, 0.04f), rgb(0.82f, 0.84f, 0.87f)};

uint8_t pack_channel(float c) {
    const float v = std::pow(c, 0.45454544f) * 255.0f;
    return static_cast<uint8_t>(std::fmin(std::fmax(v, 0.0f), 255.0f));  // fmax drops a NaN
}

// How close (per channel) a gliding colour must come to its target before it
// takes the target itself: far below a byte of the packing even near black
// (about 0.1 of a byte at 0.03), far above the few units in the last place by
// which OKLab's round trip in single precision misses. Without it a glide
// settles on that round trip's fixed point instead of the target: white ends
// at 0.9999989, which packs to 254.
constexpr float kSettle = 1e-4f;

// One frame of a glide that ends exactly on its target.
Color glide(const Color& from, const Color& to) {
    if (from == to) return to;
    const Color c = lerp_oklab(from, to);
    for (std::size_t i = 0; i < c.size(); ++i)
        if (!(std::fabs(c[i] - to[i]) <= kSettle)) return c;
    return to;
}

}  // namespace

Color lerp_oklab(const Color& from, const Color& to) {
    const Lab a = to_oklab(from), b = to_oklab(to);
    constexpr float t = 0.2f;
    return from_oklab({a.l + (b.l - a.l) * t, a.a + (b.a - a.a) * t, a.b + (b.b - a.b) * t,
                       a.alpha + (b.alpha - a.alpha) * t});
}

zorvik::gui::BrushSolid pack(const Color& c) {
    return {pack_channel(c[0]), pack_channel(c[1]), pack_channel(c[2]), pack_channel(c[3])};
}

Palette palette(UiStyle style, uint8_t distortion) {
    const CharacterColors& row = characters[distortion < characters.size() ? distortion : 0];
    switch (style) {
        case UiStyle::Light: return row.light;
        case UiStyle::Dark: return row.dark;
        default: return simple;
    }
}

std::pair<zorvik::gui::BrushSolid, zorvik::gui::BrushSolid> ColorGenerator::tick(UiStyle style, uint8_t distortion) {
    const Palette target = palette(style, distortion);
    background = glide(background, target.background);
    foreground = glide(foreground, target.foreground);
    return {pack(background), pack(foreground)};
}

Float4 FadeinShader::draw(const tessaline::shader::DrawContext<FadeinShader>& c) {
    const Vars& v = c.vars;
    const Float t = (c.position.y() - v.y0) / (v.y1 - v.y0);
    const Float m = smoothstep(0.0f, 1.0f, t);
    return zorvik::gui::BrushSolid::mask_color(c.position, v.brush) * Float4(1.0f, 1.0f, 1.0f, m);
}

void fadein(const zorvik::gui::BrushSolid& brush, float y0, float y1) {
    const float s = zorvik::gui::draw_target::scale();
    const float a = y0 * s, b = y1 * s;
    // A ramp running upwards covers the same rows; the bounds keep top <= bottom
    // so the renderer's pixel count of the quad never wraps.
    auto px = [](float v) { return static_cast<uint16_t>(std::fmin(std::fmax(v, 0.0f), 65535.0f)); };
    const uint16_t top = px(std::fmin(a, b)), bottom = px(std::fmax(a, b));
    zorvik::gui::draw_target::draw(FadeinShader{brush, a, b}, tessaline::Bounds{top, 0, bottom, 10000});
}

}  // namespace pemrix::ui::style
