#pragma once

namespace zorvik::gui::util {

// The grid point offset + k·step nearest to value (halves away from zero);
// a step below 1e-7 leaves the value unchanged.
float snap_to_grid(float value, float offset, float step);

}  // namespace zorvik::gui::util
