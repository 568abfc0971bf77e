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
using zorvik_simd::F32x4;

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

// The stages of a cascade for one or two channels (lanes as in hiir), held
// in registers while a block runs; K stages: the steep one, then K − 1 light
// ones. The stages run interleaved, sample by sample, rather than each over
// the whole block in turn: every stage still sees its samples in the same
// order and computes the same values, but the recurrences of different stages
// no longer wait for one another.
template <unsigned K, bool Two>
struct Stages {
    hiir::Lanes<5> steep;
    std::array<hiir::Lanes<2>, kLightStages> light;
    // Decimation: each stage's last section output (lanes 0 and 2 hold the
    // odd chain's output of the previous pair).
    std::array<F32x4, kLightStages + 1> prev;

    ZORVIK_SIMD_INLINE Stages(Cascade& a, Cascade& b) : steep(hiir::kSteep, a.steep, b.steep) {
        hiir::for_each_index<K - 1>([&](auto s) ZORVIK_SIMD_INLINE_LAMBDA { light[s] = hiir::Lanes<2>(hiir::kLight, a.light[s], b.light[s]); });
        prev[0] = F32x4::set(a.steep.odd_out, 0.0f, b.steep.odd_out, 0.0f);
        hiir::for_each_index<K - 1>(
            [&](auto s) ZORVIK_SIMD_INLINE_LAMBDA { prev[s + 1] = F32x4::set(a.light[s].odd_out, 0.0f, b.light[s].odd_out, 0.0f); });
    }

    ZORVIK_SIMD_INLINE void store(Cascade& a, Cascade& b) const {
        steep.store(a.steep, Two ? &b.steep : nullptr);
        hiir::for_each_index<K - 1>([&](auto s) ZORVIK_SIMD_INLINE_LAMBDA { light[s].store(a.light[s], Two ? &b.light[s] : nullptr); });
    }
    ZORVIK_SIMD_INLINE void store_odd(Cascade& a, Cascade& b) const {
        const auto p0 = prev[0].to_array();
        a.steep.odd_out = p0[0];
        if constexpr (Two) b.steep.odd_out = p0[2];
        hiir::for_each_index<K - 1>([&](auto s) ZORVIK_SIMD_INLINE_LAMBDA {
            const auto p = prev[s + 1].to_array();
            a.light[s].odd_out = p[0];
            if constexpr (Two) b.light[s].odd_out = p[2];
        });
    }

    // Interpolation: the output v of stage S − 1 (its two chains' samples in
    // lanes 1, 0 and 3, 2) through stages S … K − 1; hands sink 2^(K − S)
    // vectors in time order, each the last stage's two chains, laid out as v.
    template <unsigned S, class Sink>
    ZORVIK_SIMD_INLINE void emit(F32x4 v, Sink& sink) {
        if constexpr (S == K) {
            sink(v);
        } else {
            emit<S + 1>(light[S - 1].run(v.template shuffle<1, 1, 3, 3>()), sink);
            emit<S + 1>(light[S - 1].run(v.template shuffle<0, 0, 2, 2>()), sink);
        }
    }

    // The same, written to out from out[pos] on, 2^(K − S + 1) samples per channel.
    template <unsigned S>
    ZORVIK_SIMD_INLINE void emit(F32x4 v, float* out_a, float* out_b, std::size_t& pos) {
        auto write = [&](F32x4 last) ZORVIK_SIMD_INLINE_LAMBDA {
            const auto o = last.to_array();
            out_a[pos] = o[1];
            out_a[pos + 1] = o[0];
            if constexpr (Two) {
                out_b[pos] = o[3];
                out_b[pos + 1] = o[2];
            }
            pos += 2;
        };
        emit<S>(v, write);
    }

    // Decimation: one output of stage S (in lanes 1 and 3), taking two of
    // stage S − 1, or for the steep stage one vector from source(): a pair
    // of oversampled samples per channel, the later one in lanes 0 and 2.
    template <unsigned S, class Source>
    ZORVIK_SIMD_INLINE F32x4 pull(Source& source) {
        F32x4 in;
        if constexpr (S == 0) {
            in = source();
        } else {
            const F32x4 even = pull<S - 1>(source);
            const F32x4 odd = pull<S - 1>(source);
            in = select(zorvik_simd::M32x4::from_bools(false, true, false, true), even,
                        odd.template shuffle<1, 1, 3, 3>());
        }
        F32x4 v;
        if constexpr (S == 0) v = steep.run(in);
        else v = light[S - 1].run(in);
        // y = ½ (A0(x[2i]) + A1(x[2i − 1])), lane by lane.
        const F32x4 out = F32x4::splat(0.5f) * (v + prev[S].template shuffle<0, 0, 2, 2>());
        prev[S] = v;
        return out;
    }

    // The same, reading the oversampled samples from a and b.
    template <unsigned S>
    ZORVIK_SIMD_INLINE F32x4 pull(const float*& a, const float*& b) {
        auto read = [&]() ZORVIK_SIMD_INLINE_LAMBDA {
            const F32x4 in = F32x4::set(a[1], a[0], Two ? b[1] : a[1], Two ? b[0] : a[0]);
            a += 2;
            if constexpr (Two) b += 2;
            return in;
        };
        return pull<S>(read);
    }
};

template <unsigned K, bool Two>
ZORVIK_SIMD_INLINE void upsample_k(Cascade& a, Cascade& b, const float* in_a, const float* in_b, float* out_a,
                                   float* out_b, std::size_t n) {
    Stages<K, Two> st(a, b);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float xa = in_a[i];
        const float xb = Two ? in_b[i] : xa;
        st.template emit<1>(st.steep.run(F32x4::set(xa, xa, xb, xb)), out_a, out_b, pos);
    }
    st.store(a, b);
}

template <unsigned K, bool Two>
ZORVIK_SIMD_INLINE void downsample_k(Cascade& a, Cascade& b, const float* os_a, const float* os_b, float* out_a,
                                     float* out_b, std::size_t n) {
    Stages<K, Two> st(a, b);
    for (std::size_t i = 0; i < n; ++i) {
        const auto y = st.template pull<K - 1>(os_a, os_b).to_array();
        out_a[i] = y[1];
        if constexpr (Two) out_b[i] = y[3];
    }
    st.store(a, b);
    st.store_odd(a, b);
}

// Whether pair() takes a factor of 2^k.
inline bool pairs_fuse(unsigned k) { return k == 1 || k == 2; }

// The whole oversampled path of a stereo pair, host sample by host sample, in
// place on x_a and x_b: interpolate, step(v) on every oversampled sample in
// time order (lanes 0 and 1 of v carry channels a and b, lanes 2 and 3 repeat
// them; the result is laid out the same way), decimate. Every filter sees the
// same samples in the same order as upsample(), the voice and downsample()
// one after the other, so the output is the same; interleaved, the
// recurrences of the two cascades run beside the voice's instead of after it.
// Host sample i + 1 is interpolated while the voice runs on sample i.
//
// The cascades' states go through memory once per host sample (the empty asm
// statement), which leaves the vector registers to the voice: its recurrence
// is the longest, and a store and reload inside it would cost more than one
// in the cascades' shorter ones.
template <unsigned K, class Step>
ZORVIK_SIMD_INLINE void pair_k(Channel& a, Channel& b, float* x_a, float* x_b, std::size_t n, Step& step) {
    constexpr std::size_t kVectors = std::size_t(1) << (K - 1);  // per host sample, two samples each
    Stages<K, true> up(a.up, b.up);
    Stages<K, true> down(a.down, b.down);
    std::array<F32x4, kVectors> next{};
    const auto interpolate = [&](std::size_t i) ZORVIK_SIMD_INLINE_LAMBDA {
        std::size_t j = 0;
        auto keep = [&](F32x4 v) ZORVIK_SIMD_INLINE_LAMBDA { next[j++] = v; };
        up.template emit<1>(up.steep.run(F32x4::set(x_a[i], x_a[i], x_b[i], x_b[i])), keep);
    };
    if (n > 0) interpolate(0);
    for (std::size_t i = 0; i < n; ++i) {
        asm volatile("" : "+m"(up), "+m"(down));
        const std::array<F32x4, kVectors> now = next;
        if (i + 1 < n) interpolate(i + 1);
        std::array<F32x4, kVectors> pairs;
        hiir::for_each_index<kVectors>([&](auto j) ZORVIK_SIMD_INLINE_LAMBDA {
            // Lanes 1 and 3 hold the earlier sample of each channel, 0 and 2 the later.
            const F32x4 early = step(now[j].template shuffle<1, 3, 1, 3>());
            const F32x4 late = step(now[j].template shuffle<0, 2, 0, 2>());
            pairs[j] = zorvik_simd::interleave_low(late, early);
        });
        std::size_t j = 0;
        auto take = [&]() ZORVIK_SIMD_INLINE_LAMBDA { return pairs[j++]; };
        const auto y = down.template pull<K - 1>(take).to_array();
        x_a[i] = y[1];
        x_b[i] = y[3];
    }
    up.store(a.up, b.up);
    down.store(a.down, b.down);
    down.store_odd(a.down, b.down);
}

// Interpolates n samples per channel by 2^k into out (n · 2^k samples).
template <bool Two>
ZORVIK_SIMD_INLINE void upsample(unsigned k, Cascade& a, Cascade& b, const float* in_a, const float* in_b, float* out_a,
                                 float* out_b, std::size_t n) {
    switch (k) {
        case 1: upsample_k<1, Two>(a, b, in_a, in_b, out_a, out_b, n); break;
        case 2: upsample_k<2, Two>(a, b, in_a, in_b, out_a, out_b, n); break;
        case 3: upsample_k<3, Two>(a, b, in_a, in_b, out_a, out_b, n); break;
        default: upsample_k<4, Two>(a, b, in_a, in_b, out_a, out_b, n); break;
    }
}

// Decimates n · 2^k samples per channel by 2^k into out (n samples).
template <bool Two>
ZORVIK_SIMD_INLINE void downsample(unsigned k, Cascade& a, Cascade& b, const float* os_a, const float* os_b,
                                   float* out_a, float* out_b, std::size_t n) {
    switch (k) {
        case 1: downsample_k<1, Two>(a, b, os_a, os_b, out_a, out_b, n); break;
        case 2: downsample_k<2, Two>(a, b, os_a, os_b, out_a, out_b, n); break;
        case 3: downsample_k<3, Two>(a, b, os_a, os_b, out_a, out_b, n); break;
        default: downsample_k<4, Two>(a, b, os_a, os_b, out_a, out_b, n); break;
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

    // Whether process_pair() takes a block of `channels` at this quality.
    static bool fuses(ParamQuality quality, std::size_t channels) {
        return channels == 2 && xsample::pairs_fuse(xsample::factor_log2(quality));
    }

    // process() for a block that fuses(): channels 0 and 1, with a voice that
    // takes one oversampled sample of both at a time (see xsample::pair_k).
    template <class Block, class Step>
    ZORVIK_SIMD_INLINE void process_pair(ParamQuality quality, Block block, Step&& step) {
        float* a = block.get_channel_mut(0).data();
        float* b = block.get_channel_mut(1).data();
        const std::size_t n = block.samples();
        if (xsample::factor_log2(quality) == 1) xsample::pair_k<1>(channels_[0], channels_[1], a, b, n, step);
        else xsample::pair_k<2>(channels_[0], channels_[1], a, b, n, step);
    }

private:
    std::vector<xsample::Channel> channels_;
    zorvik_dsp::BlockBuffer<float> main_;
    zorvik_dsp::BlockBuffer<float> side_;
};

}  // namespace pemrix::dsp
