/*
 * Sizes the engine's per-channel states and per-rate coefficients from a channel count and sample
 * rate, returns filter states to silence, and averages the limiters' display gains.
 */
#include "dsp/engine.h"

namespace pemrix::dsp {

Dsp::Dsp() = default;

void Dsp::init(std::size_t channels, float sample_rate) {
    channels_.assign(channels, DspChannel{});
    for (DspChannel& ch : channels_) ch.nonlin.init(sample_rate);
    inv_sample_rate_ = 1.0f / sample_rate;
    sample_rate_ = sample_rate;
    dc_coeffs_ = DcCoeffs::for_rate(sample_rate);
    // Takes at least one channel, so an init with zero channels never builds an oversampler for
    // none.
    xsampler_ = Xsampler(std::max<std::size_t>(channels, 1));
    limiter_coeff_ = Limiter::calculate_coeff(sample_rate);
}

void Dsp::reset() {
    xsampler_.reset();
    for (DspChannel& ch : channels_) ch.clear();
}

float Dsp::limiter_reduction() const {
    if (channels_.empty()) return 1.0f;
    float sum = -0.0f;
    for (const DspChannel& ch : channels_) sum += ch.limiter.display;
    // Each display is 1 without reduction, so the mean stays 1 when no channel limits.
    return sum / float(channels_.size());
}

}  // namespace pemrix::dsp
