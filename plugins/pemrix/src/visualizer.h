#pragma once
// The record the audio thread publishes for the editor once per process call
// while the editor is open, and the capture of host audio into its rings.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zorvik/sync/triple.h"
#include "zorvik_dsp/buffer/heap.h"

namespace pemrix {

// Written only through the audio thread's TripleWriter, read only through the
// editor thread's TripleReader.
struct PlugVisualizer {
    static constexpr std::size_t kCaptureLength = 1024;
    static constexpr float kInitialSampleRate = 44100.0f;

    // Time of the last process call whose audio carried signal; construction time until then.
    std::chrono::steady_clock::time_point timestamp = std::chrono::steady_clock::now();
    zorvik_dsp::heap::Buffer<float> input{kCaptureLength};
    zorvik_dsp::heap::Buffer<float> output{kCaptureLength};
    zorvik_dsp::heap::Buffer<float> modulation{kCaptureLength};
    // Coefficient recomputations of the modulator's last run.
    uint64_t modulator_computes = 0;
    float sample_rate = kInitialSampleRate;
    // Mean limiter gain over the channels (1 = no reduction). An editor opened
    // before any audio has run reads no reduction, not a silenced output.
    float limiter_reduction = 1.0f;
};

using VisualizerTriple = zorvik::sync::Triple<PlugVisualizer>;

// Three silent slots; the state byte at its initial value.
VisualizerTriple make_visualizer_triple();

// Channel modes: the "ch" parameter's index.
inline constexpr uint32_t kModeStereo = 0;
inline constexpr uint32_t kModeLeft = 1;
inline constexpr uint32_t kModeRight = 2;
inline constexpr uint32_t kModeMid = 3;
inline constexpr uint32_t kModeSide = 4;

// Appends one host block (channels, each `samples` long) to a capture ring as
// the channel mode hears it: stereo layouts give the left or right channel,
// (L + R)/2 or (L − R)/2; side of a mono layout is silence (the ring is
// cleared, its position kept); everything else appends the mean of all
// channels. A block without channels appends nothing.
void copy_visualizer(std::span<const float* const> channels, std::size_t samples, zorvik_dsp::heap::Buffer<float>& ring,
                     uint32_t mode);

}  // namespace pemrix
