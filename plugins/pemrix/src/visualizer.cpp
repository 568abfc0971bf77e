/*
 * Creates the triple of visualizer records and appends each host block to a capture ring, shaped
 * by the channel mode.
 */
#include "visualizer.h"

namespace pemrix {

VisualizerTriple make_visualizer_triple() {
    return VisualizerTriple::from_fn([] { return PlugVisualizer{}; });
}

void copy_visualizer(std::span<const float* const> channels, std::size_t samples, zorvik_dsp::heap::Buffer<float>& ring,
                     uint32_t mode) {
    const std::size_t n = channels.size();
    if (n == 2) {
        const float* l = channels[0];
        const float* r = channels[1];
        // Stereo mode hits default and falls to the mean below, which for two channels gives the
        // same values as mid.
        switch (mode) {
            case kModeLeft: ring.push_slice({l, samples}); return;
            case kModeRight: ring.push_slice({r, samples}); return;
            case kModeMid:
                for (std::size_t i = 0; i < samples; ++i) ring.push((l[i] + r[i]) * 0.5f);
                return;
            case kModeSide:
                for (std::size_t i = 0; i < samples; ++i) ring.push((l[i] - r[i]) * 0.5f);
                return;
            default: break;
        }
    }
    // Empties the ring instead of pushing zeros, so no stale block shows as signal.
    if (n == 1 && mode == kModeSide) {
        ring.reset();
        return;
    }
    // No channel, no signal; the mean would be 0·(1/0) = NaN.
    if (n == 0) return;
    // One division per block. For three channels, each pushed sample is (a + b + c)·(1/3).
    const float inv_n = 1.0f / static_cast<float>(n);
    for (std::size_t i = 0; i < samples; ++i) {
        float sum = channels[0][i];
        for (std::size_t c = 1; c < n; ++c) sum += channels[c][i];
        ring.push(sum * inv_n);
    }
}

}  // namespace pemrix
