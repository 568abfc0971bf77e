#pragma once
// The editor's UI builder. For now it builds a plain frame: a background, a
// bar showing the mix that a vertical drag or the wheel changes (a double
// click returns it to its default), and a marker under the pointer.
#include <memory>

#include "zorvik/gui/editor_state.h"

namespace pemrix {
struct PlugShared;
}

namespace pemrix::ui {

// Canvas the frame asks for, in UI units.
inline constexpr float canvas_width = 500.0f;
inline constexpr float canvas_height = 500.0f;

// A fresh frame function over the plug-in's shared state; called by the
// editor host once per window and once per size measurement.
zorvik::gui::FrameFn ui(std::shared_ptr<PlugShared> shared);

}  // namespace pemrix::ui
