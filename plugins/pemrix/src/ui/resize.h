#pragma once
// The resize corner at the lower right of the editor: a drag there scales the
// user zoom so the dragged corner follows the mouse; a double click there
// puts the zoom back to 1.
#include <cstdint>

#include "ui/state.h"
#include "zorvik/gui/brush.h"

namespace pemrix::ui {

enum class ResizeResult : uint8_t { Idle, Hovering, Started, Dragging, Finished };

// One frame: operates the corner, requests the zoom and the cursor, stores
// the zoom when a drag or a reset finishes, draws the grip.
ResizeResult resize_corner(ResizeState& state, const zorvik::gui::BrushSolid& brush);

}  // namespace pemrix::ui
