/*
 * Keeps the per-bin levels of one spectrum line across frames and draws them. draw runs analyse,
 * which windows and transforms the newest samples and folds each bin into bins_. walk_spectrum
 * then reads bins_ through a SpectrumView, and the segments it emits are drawn in batches of
 * kBatch.
 */
#include "ui/spectrum.h"

#include <complex>

#include "dsp/onepole.h"
#include "zorvik/gui/draw_target.h"
#include "zorvik_dsp/block/window.h"

namespace pemrix::ui {

namespace {
// Segments per polyline call: bounds the primitive's work lists.
constexpr std::size_t kBatch = 65;
// The smoothing across frequency spans about 40 Hz.
constexpr float kSmoothingHz = 40.0f;
}  // namespace

VisualizerState::VisualizerState() : fft_(kFftLength, 1) {
    zorvik_dsp::window::hann_periodic(window_);
    // The 1/32 scale lowers every level by 20·log10(32) ≈ 30.1 dB.
    for (float& w : window_) w *= 1.0f / 32.0f;
    bins_.fill(-200.0f);
    batch_.reserve(kBatch);
}

VisualizerState::~VisualizerState() = default;

void VisualizerState::analyse(const VisualizerInput& in) {
    for (std::size_t k = 0; k < kFftLength; ++k) frame_[k] = in.samples.ctap(-std::ptrdiff_t(k)) * window_[k];
    const SpectrumView view{bins_, in.sample_rate};
    fft_.run(frame_, [&](std::span<const std::complex<float>> spectrum) {
        for (std::size_t l = 0; l < kSpectrumBins; ++l) {
            const float m = std::hypot(spectrum[l].real(), spectrum[l].imag());
            float v = spectrum_level(m * in.fade, view.bin_frequency(l));
            // One infinite or NaN sample makes every bin non-finite; such a
            // frame reads as silence instead of staying in the levels.
            if (!std::isfinite(v)) v = view.floor(l);
            // view.at(l) still reads the previous frame's level of bin l, since each bin is read
            // before it is written. A non-finite old level restarts from the floor.
            bins_[l] = dsp::lp1_ar(view.at(l), v, {1.0f, 0.05f});
        }
    });
    // At 48 kHz the argument is 40 / 48000 · 512 ≈ 0.427.
    const float a = dsp::lp1_coeff(kSmoothingHz / in.sample_rate * float(kSpectrumBins));
    float z = 0.0f;
    // A backward pass and then a forward pass, the second starting from the value left at bin 0,
    // so the pull of each one-pole pass towards one end is balanced by the other.
    for (std::size_t l = kSpectrumBins; l-- > 0;) bins_[l] = z = z + (bins_[l] - z) * a;
    for (std::size_t l = 0; l < kSpectrumBins; ++l) bins_[l] = z = z + (bins_[l] - z) * a;
}

void VisualizerState::draw(const VisualizerInput& in) {
    analyse(in);
    batch_.clear();
    const auto flush = [&] {
        zorvik::gui::polyline::polyline(in.brush, std::span<const zorvik::gui::polyline::Segment>(batch_), 1.0f);
        batch_.clear();
    };
    walk_spectrum({bins_, in.sample_rate}, in.gain, zorvik::gui::draw_target::scale(),
                  [&](float x0, float y0, float x1, float y1) {
                      batch_.push_back({x0, y0, x1, y1});
                      if (batch_.size() == kBatch) flush();
                  });
    if (!batch_.empty()) flush();
}

}  // namespace pemrix::ui
