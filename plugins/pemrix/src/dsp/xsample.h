#pragma once
// Oversampling around the filter voice: every factor is a cascade of 2×
// half-band stages. Upward, the steep stage doubles the host rate and each light
// stage doubles again; downward the stages run in the same order starting at
// the oversampled side, so the steep stage takes the first halving and the last
// step down to the host rate uses a light stage (at 2× the steep one).
//
// process() is inline so that it compiles into each instruction-set variant of
// the block loop.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "param_enums.h"
#include "zorvik_dsp/block/buffer.h"
#include "zorvik_dsp/xsample/hiir.h"

namespace pemrix::dsp {

namespace xsample {

namespace hiir = zorvik_dsp::xsample::hiir;

// Longest sub-block, largest factor, and the oversampled block they need.
inline constexpr std::size_t kMaxBlock = 128;
inline constexpr std::size_t kMaxFactor = 16;
inline constexpr std::size_t kBlockLength = kMaxBlock * kMaxFactor;
// Light stages after the steep one at the largest factor.
inline constexpr std::size_t kLightStages = 3;

// States of one signal's cascade: the steep stage and the light stages in the
// order they run. At factor 2^k the steep stage and the first k − 1 light
// stages are used.
struct Cascade {
    hiir::State<5> steep;
    std::array<hiir::State<2>, kLightStages> light;
};

// One channel's states: zero at creation and after reset.
struct Channel {
    Cascade down;
    Cascade up;
    // The mono sidechain's interpolation (used on channel 0 only).
    Cascade side_up;
};

// log2 of the factor of a quality (1…4 for 2×…16×); a value out of range reads
// as X2.
inline unsigned factor_log2(ParamQuality quality) {
    const auto q = static_cast<unsigned>(quality);
    return q < 4 ? q + 1u : 1u;
}
inline unsigned factor(ParamQuality quality) { return 1u << factor_log2(quality); }

// Interpolates n samples per channel by 2^k into out (n · 2^k samples). Each
// stage writes its output right-aligned in out, so the next stage can read it
// and write its own, twice as long, over it; the last stage fills all of out.
template <bool Two>
ZORVIK_SIMD_INLINE void upsample(unsigned k, Cascade& a, Cascade& b, const float* in_a, const float* in_b, float* out_a,
                                 float* out_b, std::size_t n) {
    const std::size_t m = n << k;
    std::size_t len = 2 * n;
    hiir::interpolate<5, Two>(hiir::kSteep, a.steep, b.steep, in_a, in_b, out_a + (m - len), out_b + (m - len), n);
    for (unsigned s = 1; s < k; ++s) {
        const float* src_a = out_a + (m - len);
        const float* src_b = out_b + (m - len);
        hiir::interpolate<2, Two>(hiir::kLight, a.light[s - 1], b.light[s - 1], src_a, src_b, out_a + (m - 2 * len),
                                  out_b + (m - 2 * len), len);
        len *= 2;
    }
}

// Decimates n · 2^k samples per channel by 2^k into out (n samples). The
// intermediate rates are written in place at the start of os, which is scratch.
template <bool Two>
ZORVIK_SIMD_INLINE void downsample(unsigned k, Cascade& a, Cascade& b, float* os_a, float* os_b, float* out_a,
                                   float* out_b, std::size_t n) {
    std::size_t half = (n << k) / 2;
    for (unsigned s = 0; s < k; ++s, half /= 2) {
        const bool last = s + 1 == k;
        float* dst_a = last ? out_a : os_a;
        float* dst_b = last ? out_b : os_b;
        if (s == 0) {
            hiir::decimate<5, Two>(hiir::kSteep, a.steep, b.steep, os_a, os_b, dst_a, dst_b, half);
        } else {
            hiir::decimate<2, Two>(hiir::kLight, a.light[s - 1], b.light[s - 1], os_a, os_b, dst_a, dst_b, half);
        }
    }
}

}  // namespace xsample

class Xsampler {
public:
    // States for max(channels, 1) channels, the oversampled main block
    // (channels × 2048) and the mono sidechain block (1 × 2048), all zero.
    explicit Xsampler(std::size_t channels);

    // Clears every filter state; the blocks are scratch and stay as they are.
    void reset();
    // Clears the states of one channel (and, for channel 0, the sidechain's).
    void reset_channel(std::size_t c);
    // Clears the mono sidechain's interpolation states.
    void reset_sidechain();

    // Upsamples each channel of block (k channels × n samples, in place) and,
    // when given, the mono sidechain (n samples) by the quality's factor, calls
    // voice(main, sidechain) once with the oversampled views (k × n·factor, and
    // 1 × n·factor or nullopt), then downsamples main back into block. Stops
    // when the views do not fit the allocated channels or 2048 samples. Block
    // is any view with channels(), samples(), get_channel(c) and
    // get_channel_mut(c), such as a BlockBufferMut.
    template <class Block, class Voice>
    void process(ParamQuality quality, Block block,
                 std::optional<zorvik_dsp::BlockBufferRef<float>> sidechain, Voice&& voice) {
        const unsigned k = xsample::factor_log2(quality);
        const std::size_t n = block.samples();
        const std::size_t m = n << k;
        const std::size_t count = block.channels();
        const auto os = main_.as_mut().range_channels(count).range_samples(m);

        std::optional<zorvik_dsp::BlockBufferRef<float>> os_side;
        if (sidechain) {
            const auto side = side_.as_mut().range_channels(sidechain->channels()).range_samples(m);
            const auto sc = sidechain->range_samples(n);
            for (std::size_t c = 0; c < sc.channels(); ++c) {
                xsample::Cascade& st = channels_[c].side_up;
                const float* in = sc.get_channel(c).data();
                float* out = side.get_channel_mut(c).data();
                xsample::upsample<false>(k, st, st, in, in, out, out, n);
            }
            os_side = side;
        }

        // Channels two at a time, the odd one out alone.
        std::size_t c = 0;
        for (; c + 1 < count; c += 2) {
            xsample::upsample<true>(k, channels_[c].up, channels_[c + 1].up, block.get_channel(c).data(),
                                    block.get_channel(c + 1).data(), os.get_channel_mut(c).data(),
                                    os.get_channel_mut(c + 1).data(), n);
        }
        if (c < count) {
            const float* in = block.get_channel(c).data();
            float* out = os.get_channel_mut(c).data();
            xsample::upsample<false>(k, channels_[c].up, channels_[c].up, in, in, out, out, n);
        }

        voice(os, os_side);

        for (c = 0; c + 1 < count; c += 2) {
            xsample::downsample<true>(k, channels_[c].down, channels_[c + 1].down, os.get_channel_mut(c).data(),
                                      os.get_channel_mut(c + 1).data(), block.get_channel_mut(c).data(),
                                      block.get_channel_mut(c + 1).data(), n);
        }
        if (c < count) {
            float* os_c = os.get_channel_mut(c).data();
            float* out = block.get_channel_mut(c).data();
            xsample::downsample<false>(k, channels_[c].down, channels_[c].down, os_c, os_c, out, out, n);
        }
    }

private:
    std::vector<xsample::Channel> channels_;
    zorvik_dsp::BlockBuffer<float> main_;
    zorvik_dsp::BlockBuffer<float> side_;
};

}  // namespace pemrix::dsp
