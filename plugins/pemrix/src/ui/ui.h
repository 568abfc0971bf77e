#pragma once
// The editor's UI builder: reads the editor's preferences, applies the stored
// zoom and returns a frame function owning a fresh UI state.
#include <memory>

#include "zorvik/gui/editor_state.h"

namespace pemrix {
struct PlugShared;
}

namespace pemrix::ui {

// A fresh frame function over the plug-in's shared state; called by the
// editor host once per window and once per size measurement. Panels, menus
// and animations start closed and at rest every time.
zorvik::gui::FrameFn ui(std::shared_ptr<PlugShared> shared);

}  // namespace pemrix::ui
