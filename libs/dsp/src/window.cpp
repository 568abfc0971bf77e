/*
 * Fills out with a periodic Hann window; the cosine's period is out.size(), so w[0] = 0 and the
 * peak 1 falls at size/2.
 */
#include "zorvik_dsp/block/window.h"

#include <cmath>
#include <numbers>

namespace zorvik_dsp::window {

void hann_periodic(std::span<float> out) {
    const float step = 1.0f / static_cast<float>(out.size());
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = 0.5f - 0.5f * std::cos((static_cast<float>(i) * step) * kTwoPi);
}

}  // namespace zorvik_dsp::window
