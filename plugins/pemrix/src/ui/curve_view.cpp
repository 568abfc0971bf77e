#include "ui/curve_view.h"

namespace pemrix::ui {

void FilterCurveState::draw(const FilterCurveInput&) {}

}  // namespace pemrix::ui
