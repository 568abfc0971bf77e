#pragma once
// The filter-response curve as the editor's central control: cutoff and gain
// handles, modulation-depth gestures, the modulation fan, guides and readouts.
#include <cstdint>
#include <string>

#include "dsp/ladder.h"
#include "params.h"
#include "ui/types.h"
#include "zorvik/gui/brush.h"
#include "zorvik_dsp/buffer/heap.h"

namespace pemrix::ui {

// Built by the frame every frame; references are borrowed for the call.
struct FilterCurveInput {
    GainAxis& gain;
    const zorvik_dsp::heap::Buffer<float>& modulation;  // the modulator capture ring
    const PlugParams& params;
    const zorvik::gui::BrushSolid& foreground;
    const zorvik::gui::BrushSolid& background;
    float fade;
    float panel_mod;
    uint32_t mode;  // 0, 1, 3 or 4: height code of the blocked lower-left corner
    bool gesture;   // Shift or the right button held
    bool guides;
    bool interactive;  // no context menu open
};

struct FilterCurveState {
    float gain_hover = 0.0f;
    float freq_hover = 0.0f;
    dsp::ModTargets depths{};
    bool gain_left = false;
    bool gain_drag = false;
    bool freq_drag = false;
    bool gain_fine = false;
    bool freq_fine = false;
    bool modulating = false;
    // The texts of the cutoff handle's readout and of the guides' frequency
    // drawn in the last frame; empty when not drawn.
    std::string readout;
    std::string guide_readout;

    // One frame: reads the mouse and the parameters, edits, draws.
    void draw(const FilterCurveInput& input);

    bool mod_mode() const { return modulating; }
    float hover_gain() const { return gain_hover; }
    float hover_freq() const { return freq_hover; }
};

}  // namespace pemrix::ui
