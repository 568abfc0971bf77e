#pragma once
// The audio engine inside the plug-in object: one DspChannel per main channel,
// the oversampler, the modulator and the per-rate coefficients. The block loop
// runs Dsp::run once per sub-block of at most 128 samples: react to a changed
// distortion character or quality, lock the modulator clock to the song,
// skip silence, configure the modulator, then run the channel mode through
// oversampler, ladder voice, DC blocker and limiter.
//
// run() and everything it calls on the sample path are inline so that they
// compile into each instruction-set variant of the block loop.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/ladder.h"
#include "dsp/limiter.h"
#include "dsp/modulator.h"
#include "dsp/nonlin.h"
#include "dsp/xsample.h"
#include "param_enums.h"
#include "zorvik/fatal.h"
#include "zorvik_dsp/block/buffer.h"
#include "zorvik_simd/f32x4.h"

namespace pemrix::dsp {

// The longest sub-block the engine takes.
inline constexpr std::size_t kMaxSubBlock = xsample::kMaxBlock;
// Below this sum of magnitudes a sub-block counts as silent.
inline constexpr float kSilence = 1e-8f;
// Channels that share one pass of the ladder as the lanes of a vector.
inline constexpr std::size_t kLanes = 4;

// What one sub-block runs with: the smoothed parameter values of the sub-block,
// the plain enumerations, the modulator rate and the song position.
struct BlockSettings {
    float mix = 1.0f;
    float resonance = 0.0f;
    float cutoff = 1000.0f;      // Hz
    float filter_type = 0.0f;    // morph position
    float drive = 1.0f;
    float gain = 1.0f;
    float drive_mod = 0.0f;      // dB per unit of CV
    float cutoff_mod = 0.0f;     // octaves per unit of CV
    float gain_mod = 0.0f;       // dB per unit of CV
    float filter_type_mod = 0.0f;
    float resonance_mod = 0.0f;
    float mod_attack = 10.0f;    // ms
    float mod_release = 100.0f;  // ms
    float mod_amount = 1.0f;
    ParamModulator mod_type = ParamModulator::Sine;
    ParamChannel channel = ParamChannel::Stereo;
    ParamDistortion distortion = ParamDistortion::Clean;
    ParamQuality quality = ParamQuality::X2;
    bool safety = true;
    float mod_rate = 0.0f;  // Hz
    // Song position of the sub-block's first sample in host samples; only
    // while tempo sync is on and the transport plays.
    std::optional<int64_t> position;
    // Whether the editor shows the modulator's values of this sub-block.
    bool capture = true;
};

// `samples` samples from `offset` of each channel of a host buffer, which
// holds one pointer per channel. E is float (writable) or const float.
template <class E>
class ChannelView {
public:
    ChannelView(std::span<E* const> channels, std::size_t offset, std::size_t samples)
        : channels_(channels), offset_(offset), samples_(samples) {}

    std::size_t channels() const { return channels_.size(); }
    std::size_t samples() const { return samples_; }

    std::span<const float> get_channel(std::size_t c) const { return channel(c); }
    std::span<float> get_channel_mut(std::size_t c) const
        requires(!std::is_const_v<E>)
    {
        return channel(c);
    }

    // `count` channels from `first`.
    ChannelView range_channels(std::size_t first, std::size_t count) const {
        if (first + count > channels_.size()) zorvik::fatal("assertion failed: range.end <= self.channels");
        return {channels_.subspan(first, count), offset_, samples_};
    }

private:
    std::span<E> channel(std::size_t c) const {
        if (c >= channels_.size()) zorvik::fatal("channel index out of bounds");
        return {channels_[c] + offset_, samples_};
    }

    std::span<E* const> channels_;
    std::size_t offset_;
    std::size_t samples_;
};
using ChannelBlock = ChannelView<float>;
using ChannelBlockRef = ChannelView<const float>;

// Per main channel: the ladder's stage states and what follows it.
struct DspChannel {
    alignas(16) LadderState<float> ladder{};
    DcBlocker dc;
    Limiter limiter;
    Nonlin nonlin;

    // The ladder and its character's envelope back to silence.
    void clear_voice() {
        ladder = {};
        nonlin.reset();
    }
    // Back to silence, as after Dsp::reset.
    void clear() {
        clear_voice();
        dc = {};
        limiter = {};
    }
};

namespace engine {

// Sum of |x| over every sample of the block. Four partial sums, one per lane.
template <class Block>
ZORVIK_SIMD_INLINE float magnitude(const Block& block) {
    using zorvik_simd::F32x4;
    F32x4 acc = F32x4::zero();
    float tail = 0.0f;
    for (std::size_t c = 0; c < block.channels(); ++c) {
        const auto x = block.get_channel(c);
        std::size_t i = 0;
        for (; i + 4 <= x.size(); i += 4) acc += zorvik_simd::abs(F32x4::load_unaligned(x.data() + i));
        for (; i < x.size(); ++i) tail += std::fabs(x[i]);
    }
    return acc.sum() + tail;
}

// Whether every sample is finite (an infinity or a NaN has every exponent bit set).
ZORVIK_SIMD_INLINE bool all_finite(std::span<const float> x) {
    uint32_t hit = 0;
    for (float v : x) hit |= uint32_t((std::bit_cast<uint32_t>(v) & 0x7f800000u) == 0x7f800000u);
    return hit == 0;
}

// Non-finite samples become 0.
ZORVIK_SIMD_INLINE void zero_non_finite(std::span<float> x) {
    for (float& v : x)
        if (!std::isfinite(v)) v = 0.0f;
}

// The stage states and the envelope of channels ch[0 … N − 1] as the lanes of
// vectors (lanes from N on hold 0), and back.
template <std::size_t N>
struct LaneStates {
    LadderState<F32x4> s;
    F32x4 env;

    ZORVIK_SIMD_INLINE explicit LaneStates(const DspChannel* ch) {
        std::array<std::array<float, kLanes>, 5> lanes{};
        for (std::size_t l = 0; l < N; ++l) {
            for (std::size_t k = 0; k < 4; ++k) lanes[k][l] = ch[l].ladder[k];
            lanes[4][l] = ch[l].nonlin.env;
        }
        for (std::size_t k = 0; k < 4; ++k) s[k] = F32x4::load_unaligned(lanes[k].data());
        env = F32x4::load_unaligned(lanes[4].data());
    }

    ZORVIK_SIMD_INLINE void store(DspChannel* ch) const {
        std::array<std::array<float, kLanes>, 5> lanes;
        for (std::size_t k = 0; k < 4; ++k) s[k].store_unaligned(lanes[k].data());
        env.store_unaligned(lanes[4].data());
        for (std::size_t l = 0; l < N; ++l) {
            for (std::size_t k = 0; k < 4; ++k) ch[l].ladder[k] = lanes[k][l];
            ch[l].nonlin.env = lanes[4][l];
        }
    }
};

// A non-finite input or an overflow would otherwise hold a channel at NaN
// forever: channels among ch[0 … N − 1] whose stage states or envelope are not
// finite are cleared; bit l is set for each of them.
template <std::size_t N>
ZORVIK_SIMD_INLINE uint32_t clear_non_finite(DspChannel* ch) {
    uint32_t bad = 0;
    for (std::size_t l = 0; l < N; ++l) {
        const auto& s = ch[l].ladder;
        if (std::isfinite(s[0]) && std::isfinite(s[1]) && std::isfinite(s[2]) && std::isfinite(s[3]) &&
            std::isfinite(ch[l].nonlin.env)) [[likely]]
            continue;
        bad |= 1u << l;
        ch[l].clear_voice();
    }
    return bad;
}

// The ladder over N ≤ 4 channels of the oversampled block, sample by sample,
// with channel l of `io` as lane l. Record r serves the samples up to ends[r]
// on all lanes; its coefficients and the stage states stay in registers while
// it does. Channels whose states end non-finite are cleared and their samples
// silenced; the return value has bit l set for each of them.
template <ParamDistortion K, std::size_t N>
ZORVIK_SIMD_INLINE uint32_t ladder_lanes(DspChannel* ch, float* const* io, std::span<const Modulated> records,
                                         std::span<const uint32_t> ends, float dry) {
    static_assert(N >= 1 && N <= kLanes);
    for (std::size_t l = 0; l < N; ++l) ch[l].nonlin.set_kind(K);
    const std::array<float, 2> env_coeff = ch[0].nonlin.env_coeff;
    const std::size_t m = ends.empty() ? 0 : ends.back();
    if constexpr (N == 1) {
        // One channel: plain floats do the same arithmetic as one lane.
        LadderState<float> s = ch[0].ladder;
        float env = ch[0].nonlin.env;
        float* p = io[0];
        std::size_t i = 0;
        for (std::size_t r = 0; r < records.size(); ++r) {
            const LadderCoeffs<float> c(records[r], dry);
            for (const std::size_t end = ends[r]; i < end; ++i) p[i] = ladder_step<K>(s, env, env_coeff, c, p[i]);
        }
        ch[0].ladder = s;
        ch[0].nonlin.env = env;
    } else {
        LaneStates<N> st(ch);
        float* p0 = io[0];
        float* p1 = io[1];
        float* p2 = N > 2 ? io[2] : nullptr;
        float* p3 = N > 3 ? io[3] : nullptr;
        std::size_t i = 0;
        for (std::size_t r = 0; r < records.size(); ++r) {
            const LadderCoeffs<F32x4> c(records[r], dry);
            for (const std::size_t end = ends[r]; i < end; ++i) {
                F32x4 x;
                if constexpr (N == 2) x = F32x4::set(p0[i], p1[i], 0.0f, 0.0f);
                else if constexpr (N == 3) x = F32x4::set(p0[i], p1[i], p2[i], 0.0f);
                else x = F32x4::set(p0[i], p1[i], p2[i], p3[i]);
                const auto y = ladder_step<K>(st.s, st.env, env_coeff, c, x).to_array();
                p0[i] = y[0];
                p1[i] = y[1];
                if constexpr (N > 2) p2[i] = y[2];
                if constexpr (N > 3) p3[i] = y[3];
            }
        }
        st.store(ch);
    }
    const uint32_t bad = clear_non_finite<N>(ch);
    for (std::size_t l = 0; l < N; ++l)
        if ((bad >> l) & 1u) std::fill_n(io[l], m, 0.0f);
    return bad;
}

// The ladder of a stereo pair (channels ch[0] and ch[1]) with one record for
// every sample, driven one oversampled sample at a time by run(step): step(x)
// filters x (lanes 0 and 1 the two channels, lanes 2 and 3 repeating them)
// and returns the output laid out the same way. Returns the channels cleared
// as ladder_lanes does; their samples are left to the caller.
template <ParamDistortion K, class Run>
ZORVIK_SIMD_INLINE uint32_t ladder_pair(DspChannel* ch, const Modulated& record, float dry, Run&& run) {
    for (std::size_t l = 0; l < 2; ++l) ch[l].nonlin.set_kind(K);
    const std::array<float, 2> env_coeff = ch[0].nonlin.env_coeff;
    LaneStates<2> st(ch);
    // The step holds the states and the coefficients by value, so that once
    // inlined they are plain locals the compiler keeps in registers.
    struct Step {
        LadderState<F32x4> s;
        F32x4 env;
        LadderCoeffs<F32x4> c;
        std::array<float, 2> env_coeff;
        ZORVIK_SIMD_INLINE F32x4 operator()(F32x4 x) { return ladder_step<K>(s, env, env_coeff, c, x); }
    } step{st.s, st.env, LadderCoeffs<F32x4>(record, dry), env_coeff};
    run(step);
    st.s = step.s;
    st.env = step.env;
    st.store(ch);
    return clear_non_finite<2>(ch);
}

template <ParamDistortion K>
ZORVIK_SIMD_INLINE uint32_t ladder_group(std::size_t lanes, DspChannel* ch, float* const* io,
                                         std::span<const Modulated> records, std::span<const uint32_t> ends,
                                         float dry) {
    switch (lanes) {
        case 1: return ladder_lanes<K, 1>(ch, io, records, ends, dry);
        case 2: return ladder_lanes<K, 2>(ch, io, records, ends, dry);
        case 3: return ladder_lanes<K, 3>(ch, io, records, ends, dry);
        default: return ladder_lanes<K, 4>(ch, io, records, ends, dry);
    }
}

}  // namespace engine

// The mono mix of the sidechain into mono[0, n): the channel sum times the
// reciprocal of the channel count (none connected reads as silence).
// Non-finite samples read as silence, so they cannot stick in the sidechain's
// interpolator or the envelope.
ZORVIK_SIMD_INLINE void sum_to_mono(ChannelBlockRef sidechain, std::span<float> mono) {
    std::fill(mono.begin(), mono.end(), 0.0f);
    for (std::size_t c = 0; c < sidechain.channels(); ++c) {
        const auto x = sidechain.get_channel(c);
        for (std::size_t i = 0; i < mono.size(); ++i) mono[i] += x[i];
    }
    const float scale = 1.0f / float(std::max<std::size_t>(sidechain.channels(), 1));
    for (float& v : mono) v *= scale;
    if (!engine::all_finite(mono)) [[unlikely]]
        engine::zero_non_finite(mono);
}

// Mid/side around a one-channel process of a stereo block: m = (l + r)/2 and
// s = (l − r)/2 replace l and r, the mid (or the side) channel is processed
// alone, then l = m + s and r = m − s.
template <class F>
ZORVIK_SIMD_INLINE void run_ms(ChannelBlock main, bool side, F&& process) {
    auto l = main.get_channel_mut(0);
    auto r = main.get_channel_mut(1);
    for (std::size_t i = 0; i < l.size(); ++i) {
        const float m = (l[i] + r[i]) * 0.5f;
        const float s = (l[i] - r[i]) * 0.5f;
        l[i] = m;
        r[i] = s;
    }
    process(main.range_channels(side ? 1 : 0, 1));
    for (std::size_t i = 0; i < l.size(); ++i) {
        const float m = l[i];
        const float s = r[i];
        l[i] = m + s;
        r[i] = m - s;
    }
}

// The channels a mode processes: stereo modes on two channels pick one
// channel or the mid/side signal; a mono side signal is nothing; any other
// layout processes all channels. process(block) gets the block to filter.
template <class F>
ZORVIK_SIMD_INLINE void run_channels(ParamChannel mode, ChannelBlock main, F&& process) {
    const std::size_t c = main.channels();
    if (c == 2) {
        switch (mode) {
            case ParamChannel::Left: process(main.range_channels(0, 1)); return;
            case ParamChannel::Right: process(main.range_channels(1, 1)); return;
            case ParamChannel::Mid: run_ms(main, false, process); return;
            case ParamChannel::Side: run_ms(main, true, process); return;
            default: break;
        }
    }
    if (c == 1 && mode == ParamChannel::Side) return;
    process(main);
}

class Dsp {
public:
    // No channels, an oversampler for two, the DC blocker's 44.1 kHz coefficients.
    Dsp();

    // Channels and coefficients for a channel count and sample rate; the only
    // allocation besides construction.
    void init(std::size_t channels, float sample_rate);
    // Every filter state back to silence; coefficients and the modulator stay.
    void reset();

    // One sub-block (1 to 128 samples, at most the initialised channel count),
    // in place; whether it carried signal. A block with more channels than
    // initialised passes unchanged. VectorRegisters is what the instruction
    // set of the caller's dispatch variant offers: with 32, a stereo pair at
    // 2× or 4× runs oversampler and ladder in one loop (the same values).
    template <unsigned VectorRegisters = 16>
    bool run(ChannelBlock main, ChannelBlockRef sidechain, const BlockSettings& s);

    // The modulator's values of the last sub-block it computed (one per oversampled sample).
    std::span<const float> modulator_data() const { return modulator_.query_cv(); }
    uint64_t modulator_computes() const { return modulator_.query_computes(); }
    // Mean display gain of the channels' limiters (1 = no reduction, also without channels).
    float limiter_reduction() const;

    std::size_t channel_count() const { return channels_.size(); }
    std::span<const DspChannel> channels() const { return channels_; }
    const Modulator<Modulated>& modulator() const { return modulator_; }

private:
    ZORVIK_SIMD_INLINE void clear_filters() {
        for (DspChannel& ch : channels_) ch.clear_voice();
    }

    // The voice on the oversampled block: the modulator's records, then the
    // ladder over the channels, four to a vector. Returns the channels it cleared.
    ZORVIK_SIMD_INLINE uint32_t run_channel_os(zorvik_dsp::BlockBufferMut<float> os,
                                               std::optional<zorvik_dsp::BlockBufferRef<float>> side,
                                               const VoiceContext& ctx, bool idle) {
        const auto build = [&ctx](const ModTargets& t) { return Modulated::build(t, ctx); };
        if (idle) {
            modulator_.run_idle(os.samples(), build);
        } else {
            modulator_.run(os, side, build);
        }
        const auto records = modulator_.query_records();
        const auto ends = modulator_.query_run_ends();
        const float dry = 1.0f - ctx.mix;
        uint32_t bad = 0;
        for (std::size_t c0 = 0; c0 < os.channels(); c0 += kLanes) {
            const std::size_t lanes = std::min(kLanes, os.channels() - c0);
            std::array<float*, kLanes> io{};
            for (std::size_t l = 0; l < lanes; ++l) io[l] = os.get_channel_mut(c0 + l).data();
            const uint32_t b = with_distortion(ctx.kind, [&](auto k) {
                return engine::ladder_group<k()>(lanes, &channels_[c0], io.data(), records, ends, dry);
            });
            bad |= b << c0;
        }
        return bad;
    }

    // The same for a stereo pair with the modulator idle, at a factor the
    // oversampler fuses with the voice: one record serves the block, and the
    // ladder runs inside the oversampler's loop.
    ZORVIK_SIMD_INLINE uint32_t run_pair_fused(ChannelBlock block, ParamQuality quality, const VoiceContext& ctx) {
        const auto build = [&ctx](const ModTargets& t) { return Modulated::build(t, ctx); };
        modulator_.run_idle(block.samples() << xsample::factor_log2(quality), build);
        const auto records = modulator_.query_records();
        if (records.empty()) return 0;
        return with_distortion(ctx.kind, [&](auto k) {
            return engine::ladder_pair<k()>(&channels_[0], records[0], 1.0f - ctx.mix,
                                            [&](auto& step) { xsampler_.process_pair(quality, block, step); });
        });
    }

    // A block of k channels with DspChannels 0..k−1: oversampled voice, then
    // the post stage. A channel whose state or output went non-finite is
    // cleared everywhere (oversampler included) and silenced.
    template <bool FusePairs>
    ZORVIK_SIMD_INLINE void process_block(ChannelBlock block, std::optional<zorvik_dsp::BlockBufferRef<float>> side,
                                          const BlockSettings& s, const VoiceContext& ctx, bool idle) {
        uint32_t bad = 0;
        bool fused = false;
        if constexpr (FusePairs) {
            fused = idle && Xsampler::fuses(s.quality, block.channels());
            if (fused) bad = run_pair_fused(block, s.quality, ctx);
        }
        if (!fused) {
            xsampler_.process(s.quality, block, side,
                              [&](zorvik_dsp::BlockBufferMut<float> os, std::optional<zorvik_dsp::BlockBufferRef<float>> os_side) {
                                  bad = run_channel_os(os, os_side, ctx, idle);
                              });
        }
        // The post stage: the DC blockers, then the limiters, four channels to
        // a vector.
        const bool dc = wants_dcblock(s.distortion);
        for (std::size_t c0 = 0; c0 < block.channels(); c0 += kLanes) {
            const std::size_t count = std::min(kLanes, block.channels() - c0);
            std::array<DcBlocker*, kLanes> blockers{};
            std::array<Limiter*, kLanes> lim{};
            std::array<float*, kLanes> x{};
            for (std::size_t l = 0; l < count; ++l) {
                DspChannel& ch = channels_[c0 + l];
                x[l] = block.get_channel_mut(c0 + l).data();
                blockers[l] = &ch.dc;
                lim[l] = &ch.limiter;
                if (!s.safety) ch.limiter.bypass();
            }
            if (dc) dc_block_channels(blockers.data(), x.data(), count, block.samples(), dc_coeffs_);
            if (s.safety) limit_channels(lim.data(), x.data(), count, block.samples(), limiter_coeff_);
        }
        for (std::size_t c = 0; c < block.channels(); ++c) {
            DspChannel& ch = channels_[c];
            const auto x = block.get_channel_mut(c);
            if (((bad >> c) & 1u) == 0 && engine::all_finite(x)) [[likely]]
                continue;
            ch.clear();
            xsampler_.reset_channel(c);
            std::fill(x.begin(), x.end(), 0.0f);
        }
    }

    std::vector<DspChannel> channels_;
    Xsampler xsampler_{2};
    Modulator<Modulated> modulator_;
    zorvik_dsp::BlockBuffer<float> mono_{kMaxSubBlock, 1};
    DcCoeffs dc_coeffs_;
    float limiter_coeff_ = 0.0f;
    float inv_sample_rate_ = 0.0f;
    float sample_rate_ = 0.0f;
    ParamQuality last_quality_ = ParamQuality::X2;
    ParamDistortion last_distortion_ = ParamDistortion::Clean;
    // The sidechain's interpolator skipped samples while the modulator was idle.
    bool side_stale_ = false;
};

template <unsigned VectorRegisters>
inline bool Dsp::run(ChannelBlock main, ChannelBlockRef sidechain, const BlockSettings& s) {
    const std::size_t count = main.channels();
    const std::size_t n = main.samples();
    if (n > kMaxSubBlock) zorvik::fatal("assertion failed: range.end <= self.length");
    if (count > channels_.size()) [[unlikely]]
        return false;

    // A new character or factor starts the ladder from silence; the DC
    // blocker and the limiter carry on.
    if (s.distortion != last_distortion_) {
        last_distortion_ = s.distortion;
        clear_filters();
    }
    if (s.quality != last_quality_) {
        last_quality_ = s.quality;
        xsampler_.reset();
        clear_filters();
    }
    const unsigned os = xsample::factor(s.quality);
    if (s.position) modulator_.override_clock(*s.position, os);

    // Silent input and a silent filter (ladder, and the DC blocker while it
    // runs): only the modulator clock moves on.
    const float in = engine::magnitude(main);
    const bool dc = wants_dcblock(s.distortion);
    float st = -0.0f;
    for (std::size_t c = 0; c < count; ++c) {
        const DspChannel& ch = channels_[c];
        st += std::fabs(ch.ladder[0]) + std::fabs(ch.ladder[1]) + std::fabs(ch.ladder[2]) + std::fabs(ch.ladder[3]);
        if (dc) st += ch.dc.magnitude();
    }
    if (in < kSilence && st < kSilence) {
        modulator_.advance_clock(uint64_t(n) * os);
        return false;
    }

    const auto source = ModulatorSource::configure(s.mod_type, s.mod_rate, s.mod_attack, s.mod_release, sample_rate_, os);
    modulator_.set_modulator(source, {s.cutoff, s.resonance, s.drive, s.gain, s.filter_type},
                             {s.cutoff_mod, s.resonance_mod, s.drive_mod, s.gain_mod, s.filter_type_mod}, s.mod_amount);

    // Non-finite input samples read as silence in the channels that get filtered.
    const bool stereo = count == 2;
    const bool left = stereo && s.channel == ParamChannel::Left;
    const bool right = stereo && s.channel == ParamChannel::Right;
    if (!std::isfinite(in)) [[unlikely]] {
        for (std::size_t c = 0; c < count; ++c)
            if (!(left && c == 1) && !(right && c == 0)) engine::zero_non_finite(main.get_channel_mut(c));
    }

    // With every depth 0 the records do not depend on the control values;
    // unless the editor shows them, they and the sidechain they come from are
    // not computed. The sidechain's interpolator then misses samples, so it
    // starts again from silence when it is next needed.
    const bool idle = !s.capture && modulator_.idle();
    std::optional<zorvik_dsp::BlockBufferRef<float>> side;
    if (s.mod_type == ParamModulator::EnvelopeExt || s.mod_type == ParamModulator::AudioRate) {
        if (idle) {
            side_stale_ = true;
        } else {
            if (side_stale_) xsampler_.reset_sidechain();
            side_stale_ = false;
            sum_to_mono(sidechain, mono_.as_mut().get_channel_mut(0).first(n));
            side = mono_.as_ref().range_samples(n);
        }
    }

    const VoiceContext ctx{inv_sample_rate_, 1.0f / float(os), s.mix, s.distortion};
    run_channels(s.channel, main,
                 [&](ChannelBlock block) { process_block<VectorRegisters >= 32>(block, side, s, ctx, idle); });

    // The channel that Left or Right leaves unfiltered still goes through a
    // limiter (the one the filtered channel does not use), so no mode but
    // mid/side lets a sample above full scale through.
    if (left || right) channels_[1].limiter.run(main.get_channel_mut(left ? 1 : 0), limiter_coeff_, s.safety);
    // An overflow in the sidechain's interpolator or the envelope would hold
    // the control value at NaN.
    const auto cv = modulator_.query_cv();
    if (!std::isfinite(modulator_.envelope()) || (!cv.empty() && !std::isfinite(cv.back()))) [[unlikely]] {
        modulator_.clear_envelope();
        xsampler_.reset_sidechain();
    }
    return true;
}

}  // namespace pemrix::dsp
