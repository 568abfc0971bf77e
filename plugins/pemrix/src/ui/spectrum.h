#pragma once
// The spectrum display of the editor: the latest 1024 captured samples of one
// signal through a windowed FFT, smoothed from frame to frame and across
// frequency, drawn as one line on the curve view's logarithmic axis.
#include <array>
#include <vector>

#include "ui/spectrum_walk.h"
#include "ui/types.h"
#include "zorvik/gui/brush.h"
#include "zorvik/gui/polyline.h"
#include "zorvik_dsp/block/fft.h"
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

    // The analysis alone (everything draw does before drawing): the newest
    // 1024 samples windowed and transformed, their levels risen to at once or
    // fallen towards by 5 % per frame, then smoothed across frequency.
    void analyse(const VisualizerInput& input);

    // The smoothed level per bin, tilted dB; -200 before the first analysis.
    const SpectrumLevels& levels() const { return bins_; }

private:
    zorvik_dsp::Fft fft_;
    std::array<float, kFftLength> window_;  // periodic Hann / 32
    std::array<float, kFftLength> frame_{};
    SpectrumLevels bins_;
    std::vector<zorvik::gui::polyline::Segment> batch_;  // segments waiting to be drawn
};

}  // namespace pemrix::ui
