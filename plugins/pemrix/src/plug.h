#pragma once
// The plug-in object (owned by a host wrapper) and the state it shares with its editor.
#include <chrono>
#include <memory>

#include "dsp/engine.h"
#include "framework/plugin.h"
#include "params.h"
#include "visualizer.h"
#include "zorvik/gui/editor_state.h"

namespace pemrix {

// State seen by both the audio thread and the editor. Reference-counted:
// alive while the wrapper, the plug-in object or an open editor holds it.
struct alignas(128) PlugShared final : framework::ParameterSet {
    // Audio thread writes, editor thread reads.
    VisualizerTriple visualizer = make_visualizer_triple();
    PlugParams params;
    zorvik::gui::EditorState editor_state = zorvik::gui::EditorState::create();

    PlugShared();
    std::vector<framework::ParamEntry> param_map() const override { return params.param_map(); }
};

// Samples per sub-block for the parameters' smoothing state: 2 while cutoff,
// resonance, type, drive or gain glides, 8 while a modulation depth, the mix
// or a modulator setting does, else 128.
uint32_t sub_block_length(const PlugParams& p);

class Plug final : public framework::HostPlugin {
public:
    Plug();

    std::shared_ptr<framework::ParameterSet> params() override { return shared_; }
    std::unique_ptr<framework::HostEditor> editor(framework::TaskExecutor executor) override;
    bool initialize(const framework::AudioLayout& layout, const framework::BufferConfig& config) override;
    void reset() override;
    void deactivate() override;
    framework::ProcessStatus process(framework::AudioBuffers& buffers, const framework::ProcessContext& context) override;
    uint32_t tail_samples() const override;

    const std::shared_ptr<PlugShared>& shared() const { return shared_; }
    const dsp::Dsp& engine() const { return dsp_; }

private:
    std::shared_ptr<PlugShared> shared_;
    // Audio thread only (under the wrapper's lock).
    dsp::Dsp dsp_;
    // Captures for the editor, filled only while it is open.
    zorvik_dsp::heap::Buffer<float> input_{PlugVisualizer::kCaptureLength};
    zorvik_dsp::heap::Buffer<float> output_{PlugVisualizer::kCaptureLength};
    zorvik_dsp::heap::Buffer<float> modulation_{PlugVisualizer::kCaptureLength};
    // Time of the last call that carried signal, published with every record.
    std::chrono::steady_clock::time_point last_active_ = std::chrono::steady_clock::now();
};

}  // namespace pemrix
