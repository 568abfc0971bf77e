#pragma once
// What the widgets share: text options and the per-frame easing.
#include <cstdint>

#include "zorvik/gui/text.h"

namespace zorvik::gui::imp::widgets {

// Unrotated text anchored at (x, y).
inline text::TextOptions text_at(float x, float y, float size, uint8_t align_v, uint8_t align_h, uint8_t font = 0) {
    text::TextOptions o;
    o.x = x;
    o.y = y;
    o.size = size;
    o.align_v = align_v;
    o.align_h = align_h;
    o.font = font;
    return o;
}

// One frame of an animated amount: a fixed fraction of the remaining distance.
inline float ease(float amount, float target, float factor) { return amount + (target - amount) * factor; }

}  // namespace zorvik::gui::imp::widgets
