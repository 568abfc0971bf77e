#pragma once
// The curve view's handle and dashed-line drawings, in the editor's style.
#include "zorvik/gui/brush.h"

namespace pemrix::ui::style {

// A handle at (x, y) in background A with a dot of foreground B; a hover
// amount h above 0.2 grows the disc and rings it with a stroke 2·h wide.
void draw_handle(float x, float y, float h, const zorvik::gui::BrushSolid& a, const zorvik::gui::BrushSolid& b);

// Dashes 0.6 units long every 6 units from p towards q (none at p itself),
// width 2.5.
void dashed(float px, float py, float qx, float qy, const zorvik::gui::BrushSolid& brush);

}  // namespace pemrix::ui::style
