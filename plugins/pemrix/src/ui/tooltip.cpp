#include "ui/tooltip.h"

namespace pemrix::ui {

std::string Tooltip::render(const Tooltip&, bool) { return {}; }

Tooltip choose_hint(const HintInput&, std::shared_ptr<const std::string> (*)()) { return {}; }

void hint_line(const Tooltip&, bool, const zorvik::gui::BrushSolid&, bool&) {}

}  // namespace pemrix::ui
