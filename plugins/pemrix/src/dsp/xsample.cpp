/*
 * Builds the oversampler's filter states and its scratch blocks for at least one channel, and
 * zeroes the states of all channels, of one channel or of the sidechain.
 */
#include "dsp/xsample.h"

#include <algorithm>

namespace pemrix::dsp {

Xsampler::Xsampler(std::size_t channels)
    : channels_(std::max<std::size_t>(channels, 1)),
      main_(xsample::kBlockLength, std::max<std::size_t>(channels, 1)),
      side_(xsample::kBlockLength, 1) {}

void Xsampler::reset() { std::fill(channels_.begin(), channels_.end(), xsample::Channel{}); }

void Xsampler::reset_channel(std::size_t c) { channels_[c] = xsample::Channel{}; }

// The sidechain's interpolation states live only on channel 0.
void Xsampler::reset_sidechain() { channels_[0].side_up = xsample::Cascade{}; }

}  // namespace pemrix::dsp
