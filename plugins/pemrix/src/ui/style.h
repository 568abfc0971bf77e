#pragma once
// The editor's colours and the drawing helpers that go with them.
#include <string_view>

#include "zorvik/gui/brush.h"
#include "zorvik/gui/draw_target.h"
#include "zorvik/gui/text.h"
#include "zorvik/gui/text_draw.h"

namespace pemrix::ui::style {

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
