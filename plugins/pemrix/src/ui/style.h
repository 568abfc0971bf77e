#pragma once
// The editor's colours and the drawing helpers that go with them: the two
// scene colours gliding towards the palette of the colour scheme and the
// distortion character, the full-width alpha ramps and the text halo.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include <tessaline/shader.h>
#include <tessaline/types.h>

#include "ui/types.h"
#include "zorvik/gui/brush.h"
#include "zorvik/gui/draw_target.h"
#include "zorvik/gui/text.h"
#include "zorvik/gui/text_draw.h"

namespace pemrix::ui::style {

// Red, green, blue (gamma-encoded sRGB) and alpha, nominally 0..1.
using Color = std::array<float, 4>;

// The colour one fifth of the way from `from` to `to`, in OKLab.
Color lerp_oklab(const Color& from, const Color& to);

// trunc(clamp(c^(1/2.2)·255, 0, 255)) per channel, alpha included (NaN gives 0).
zorvik::gui::BrushSolid pack(const Color& c);

struct Palette {
    Color background, foreground;
};
// The targets of a scheme and a distortion character (any style other than
// Light and Dark is Simple; a character past the last is Clean).
Palette palette(UiStyle style, uint8_t distortion);

struct ColorGenerator {
    Color foreground{1.0f, 1.0f, 1.0f, 1.0f};
    Color background{0.0f, 0.0f, 0.0f, 1.0f};

    // One frame of the glide; answers (background, foreground) packed.
    std::pair<zorvik::gui::BrushSolid, zorvik::gui::BrushSolid> tick(UiStyle style, uint8_t distortion);
};

// A vertical ramp of one colour across the full width: transparent at y0,
// the brush's colour at y1, smoothstep between (device pixels).
struct FadeinShader {
    zorvik::gui::BrushSolid brush;
    float y0 = 0.0f, y1 = 0.0f;

    struct Vars {
        zorvik::gui::BrushSolid::Vars brush;
        tessaline::types::Float y0, y1;
    };
    static Vars shader_vars(tessaline::data::ShaderVars& v) {
        using tessaline::data::declare;
        return Vars{declare<zorvik::gui::BrushSolid>(v), declare<float>(v), declare<float>(v)};
    }
    void write(tessaline::data::ShaderDataWriter& w) const { tessaline::data::write(w, brush, y0, y1); }
    static tessaline::types::Float4 draw(const tessaline::shader::DrawContext<FadeinShader>& c);
};

// Rows y0..y1 (UI units, either order) of the whole width.
void fadein(const zorvik::gui::BrushSolid& brush, float y0, float y1);

// Draws `text` 25 times, shifted by whole device pixels from -2 to 2 on each
// axis (the unshifted copy included), in `options`' brush: a soft halo that
// keeps a label readable over the curve and the spectra.
template <zorvik::gui::Brush B>
void text_shadow(const B& brush, std::string_view text, const zorvik::gui::text::TextOptions& options) {
    const float s = zorvik::gui::draw_target::scale();
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            zorvik::gui::text::TextOptions shifted = options;
            shifted.x = options.x + float(dx) / s;
            shifted.y = options.y + float(dy) / s;
            zorvik::gui::text::text(brush, text, shifted);
        }
    }
}

}  // namespace pemrix::ui::style
