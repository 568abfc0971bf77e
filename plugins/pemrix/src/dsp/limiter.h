#pragma once
// The last stage of a channel at the host rate: a 20 Hz DC blocker for the
// asymmetric distortion characters, then the safety limiter that keeps every
// sample within ±1.0. Inline, so it compiles into each dispatch variant.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "dsp/nonlin.h"
#include "dsp/onepole.h"
#include "param_enums.h"
#include "zorvik_dsp/util/approx.h"

namespace pemrix::dsp {

// Coefficients of a second-order highpass at 20 Hz with Q = 2/π, as a
// bilinear-transform state-variable filter: G ≈ cot(π f) prewarps the corner,
// with c = 2/π,  a = c / (c G² + c + G),  b = G a.
struct DcCoeffs {
    static constexpr float kCorner = 20.0f;
    static constexpr float kQ = 0.63661975f;

    // The values for 44100 Hz, which hold until the first initialisation.
    float g = 701.8728f;
    float a = 2.025403e-06f;
    float b = 0.0014215753f;

    static DcCoeffs for_rate(float sample_rate) {
        const float f = std::clamp(kCorner / sample_rate, 1e-6f, 0.499999f);
        const float g = zorvik_dsp::freq2g_apx(f);
        const float a = kQ / (g * kQ * g + kQ + g);
        return {g, a, g * a};
    }
};

struct DcBlocker {
    float s0 = 0.0f;
    float s1 = 0.0f;

    // What is left to decay: a silent input still produces output while this
    // is not zero.
    float magnitude() const { return std::fabs(s0) + std::fabs(s1); }

    void process(std::span<float> samples, const DcCoeffs& k) {
        float z0 = s0;
        float z1 = s1;
        for (float& x : samples) {
            const float t = k.g * z0 + (x - z1);
            x = (t * k.b - z0) * k.g;
            z0 = 2.0f * t * k.b - z0;
            z1 = z1 + 2.0f * t * k.a;
        }
        s0 = z0;
        s1 = z1;
    }
};

// Two to four channels' samples as the lanes of one vector: sample i of
// channel l is lane l. Lanes 2 and 3 without a channel read a zero that is
// never written and write to a sample that is never read: reading back what
// the previous sample wrote would chain every sample to the one before
// through memory, the limiter's division included.
class ChannelLanes {
public:
    ChannelLanes(float* const* channels, std::size_t count) {
        for (std::size_t l = 2; l < 4; ++l) {
            in_[l - 2] = l < count ? channels[l] : &zero_;
            out_[l - 2] = l < count ? channels[l] : &sink_;
            step_[l - 2] = l < count ? 1 : 0;
        }
        p0_ = channels[0];
        p1_ = channels[1];
    }
    ChannelLanes(const ChannelLanes&) = delete;
    ChannelLanes& operator=(const ChannelLanes&) = delete;

    F32x4 load(std::size_t i) const {
        return F32x4::set(p0_[i], p1_[i], in_[0][i * step_[0]], in_[1][i * step_[1]]);
    }
    void store(std::size_t i, F32x4 v) {
        const auto y = v.to_array();
        p0_[i] = y[0];
        p1_[i] = y[1];
        out_[0][i * step_[0]] = y[2];
        out_[1][i * step_[1]] = y[3];
    }

private:
    float* p0_ = nullptr;
    float* p1_ = nullptr;
    std::array<const float*, 2> in_{};
    std::array<float*, 2> out_{};
    std::array<std::size_t, 2> step_{};
    float zero_ = 0.0f;
    float sink_ = 0.0f;
};

// The DC blockers of up to four channels over n samples each, channel l as
// lane l of one vector recurrence (each lane computes what DcBlocker::process
// does).
inline void dc_block_channels(DcBlocker* const* dc, float* const* x, std::size_t count, std::size_t n,
                              const DcCoeffs& k) {
    if (count == 1) {
        dc[0]->process({x[0], n}, k);
        return;
    }
    std::array<float, 4> s0{}, s1{};
    for (std::size_t l = 0; l < count; ++l) {
        s0[l] = dc[l]->s0;
        s1[l] = dc[l]->s1;
    }
    ChannelLanes lanes(x, count);
    const F32x4 g = F32x4::splat(k.g);
    const F32x4 a = F32x4::splat(k.a);
    const F32x4 b = F32x4::splat(k.b);
    const F32x4 two = F32x4::splat(2.0f);
    F32x4 z0 = F32x4::load_unaligned(s0.data());
    F32x4 z1 = F32x4::load_unaligned(s1.data());
    for (std::size_t i = 0; i < n; ++i) {
        const F32x4 t = g * z0 + (lanes.load(i) - z1);
        lanes.store(i, (t * b - z0) * g);
        z0 = two * t * b - z0;
        z1 = z1 + two * t * a;
    }
    z0.store_unaligned(s0.data());
    z1.store_unaligned(s1.data());
    for (std::size_t l = 0; l < count; ++l) {
        dc[l]->s0 = s0[l];
        dc[l]->s1 = s1[l];
    }
}

// Peak limiter with instant attack and a one-pole release. `envelope` is the
// gain applied; `display` follows it down at once and up with the same release,
// for the editor's gain-reduction meter. 1.0 is no reduction.
//
// Per sample: target = 1 / max(|x|, 1); the envelope drops to the target at
// once or rises towards it by k; the sample becomes x · envelope. The drop
// assigns the target itself rather than stepping by a coefficient of 1, and
// the product is clamped to ±1, so that rounding cannot leave a loud sample
// a little above full scale. NaN passes as NaN and counts as quiet.
struct Limiter {
    static constexpr float kReleaseSeconds = 0.2f;

    float envelope = 1.0f;
    float display = 1.0f;

    static float calculate_coeff(float sample_rate) { return lp1_coeff(kReleaseSeconds * sample_rate); }

    // Whether a block leaves both gains where they are: no sample above full
    // scale (every target is then 1) and both gains at a point where a release
    // step towards their targets no longer moves them (1.0, or just below it
    // where the step rounds away). Every sample then becomes x · envelope.
    bool holds(std::span<const float> samples, float k) const {
        const float e = envelope;
        const float d = display;
        if (1.0f < e || lp1(e, 1.0f, k) != e || e < d || lp1(d, e, k) != d) return false;
        return peak(samples) <= 1.0f;
    }

    void process(std::span<float> samples, float k) {
        if (holds(samples, k)) {
            if (envelope != 1.0f) scale(samples, envelope);
            return;
        }
        float e = envelope;
        float d = display;
        for (float& x : samples) {
            const float a = std::fabs(x);
            const float target = 1.0f / (a > 1.0f ? a : 1.0f);
            e = target < e ? target : lp1(e, target, k);
            d = e < d ? e : lp1(d, e, k);
            x = std::clamp(x * e, -1.0f, 1.0f);
        }
        envelope = e;
        display = d;
    }

    // With the limiter off the samples pass and no reduction shows.
    void bypass() { envelope = display = 1.0f; }

    // process() when on, bypass() when off.
    void run(std::span<float> samples, float k, bool on) {
        if (on) {
            process(samples, k);
        } else {
            bypass();
        }
    }

    // The largest |x| of a block; NaN counts as 0.
    static float peak(std::span<const float> x) {
        F32x4 acc = F32x4::zero();
        std::size_t i = 0;
        for (; i + 4 <= x.size(); i += 4) acc = max(abs(F32x4::load_unaligned(x.data() + i)), acc);
        float m = 0.0f;
        for (const float v : acc.to_array()) m = v > m ? v : m;
        for (; i < x.size(); ++i) m = std::fabs(x[i]) > m ? std::fabs(x[i]) : m;
        return m;
    }

    // x = clamp(x · e, −1, 1) on every sample (NaN stays NaN, as std::clamp leaves it).
    static void scale(std::span<float> x, float e) {
        const F32x4 g = F32x4::splat(e);
        std::size_t i = 0;
        for (; i + 4 <= x.size(); i += 4) clamp_nan(F32x4::load_unaligned(x.data() + i) * g).store_unaligned(x.data() + i);
        for (; i < x.size(); ++i) x[i] = std::clamp(x[i] * e, -1.0f, 1.0f);
    }

    // std::clamp(v, −1, 1) per lane.
    static F32x4 clamp_nan(F32x4 v) {
        const F32x4 one = F32x4::splat(1.0f);
        const F32x4 minus_one = F32x4::splat(-1.0f);
        return select(v < minus_one, minus_one, select(one < v, one, v));
    }
};

// The limiters of up to four channels over n samples each, channel l as lane
// l of one vector recurrence (each lane computes what Limiter::process does).
// Channels whose block holds are only scaled.
inline void limit_channels(Limiter* const* lim, float* const* x, std::size_t count, std::size_t n, float k) {
    std::array<std::size_t, 4> busy{};
    std::size_t lanes = 0;
    for (std::size_t c = 0; c < count; ++c) {
        if (lim[c]->holds({x[c], n}, k)) {
            if (lim[c]->envelope != 1.0f) Limiter::scale({x[c], n}, lim[c]->envelope);
        } else {
            busy[lanes++] = c;
        }
    }
    if (lanes == 0) return;
    if (lanes == 1) {
        lim[busy[0]]->process({x[busy[0]], n}, k);
        return;
    }
    std::array<float, 4> e0{1.0f, 1.0f, 1.0f, 1.0f}, d0 = e0;
    std::array<float*, 4> p{};
    for (std::size_t l = 0; l < lanes; ++l) {
        e0[l] = lim[busy[l]]->envelope;
        d0[l] = lim[busy[l]]->display;
        p[l] = x[busy[l]];
    }
    ChannelLanes io(p.data(), lanes);
    const F32x4 one = F32x4::splat(1.0f);
    const F32x4 kv = F32x4::splat(k);
    F32x4 e = F32x4::load_unaligned(e0.data());
    F32x4 d = F32x4::load_unaligned(d0.data());
    for (std::size_t i = 0; i < n; ++i) {
        const F32x4 v = io.load(i);
        const F32x4 a = abs(v);
        const F32x4 target = one / select(a > one, a, one);
        e = select(target < e, target, lp1(e, target, kv));
        d = select(e < d, e, lp1(d, e, kv));
        io.store(i, Limiter::clamp_nan(v * e));
    }
    e.store_unaligned(e0.data());
    d.store_unaligned(d0.data());
    for (std::size_t l = 0; l < lanes; ++l) {
        lim[busy[l]]->envelope = e0[l];
        lim[busy[l]]->display = d0[l];
    }
}

// A channel's post stage after downsampling: DC blocker when the distortion
// character asks for it (otherwise its state waits untouched), then the limiter.
inline void run_channel_post(std::span<float> samples, DcBlocker& dc, Limiter& limiter, const DcCoeffs& dc_coeffs,
                             float limiter_coeff, ParamDistortion distortion, bool safety) {
    if (wants_dcblock(distortion)) dc.process(samples, dc_coeffs);
    limiter.run(samples, limiter_coeff, safety);
}

}  // namespace pemrix::dsp
