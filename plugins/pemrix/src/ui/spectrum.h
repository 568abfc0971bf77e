#pragma once
// The spectrum display of the editor: the latest 1024 captured samples of one
// signal through a windowed FFT, smoothed from frame to frame and across
// frequency, drawn as one line on the curve view's logarithmic axis.
#include "ui/types.h"
#include "zorvik/gui/brush.h"
#include "zorvik_dsp/buffer/heap.h"

namespace pemrix::ui {

// What the frame hands to one draw call; borrowed for the call.
struct VisualizerInput {
    const GainAxis& gain;
    const zorvik::gui::BrushSolid& brush;
    const zorvik_dsp::heap::Buffer<float>& samples;  // a capture ring of the visualizer record
    float sample_rate;
    float fade;  // 1 while audio flows, 0 a quarter second after it stopped
};

class VisualizerState {
public:
    VisualizerState();
    VisualizerState(const VisualizerState&) = delete;
    VisualizerState& operator=(const VisualizerState&) = delete;
    ~VisualizerState();

    // Analyses the ring, updates the smoothed levels and draws the line into
    // the current frame.
    void draw(const VisualizerInput& input);
};

}  // namespace pemrix::ui
