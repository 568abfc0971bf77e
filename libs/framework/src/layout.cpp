/*
 * Builds a layout's display name from its main input and output channel counts, naming the
 * one-and-one and two-and-two cases specially.
 */
#include "framework/layout.h"

namespace framework {

std::string layout_name(const AudioLayout& layout) {
    if (layout.main_inputs == 1 && layout.main_outputs == 1) return "Mono with sidechain";
    if (layout.main_inputs == 2 && layout.main_outputs == 2) return "Stereo with sidechain";
    // Any other pair reads as counts, e.g. 4 in and 2 out give "4 inputs, 2 outputs, with
    // sidechain".
    return std::to_string(layout.main_inputs) + " inputs, " + std::to_string(layout.main_outputs) +
           " outputs, with sidechain";
}

}  // namespace framework
