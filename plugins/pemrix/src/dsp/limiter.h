#pragma once
// The last stage of a channel at the host rate: a 20 Hz DC blocker for the
// asymmetric distortion characters, then the safety limiter that keeps every
// sample within ±1.0. Inline, so it compiles into each dispatch variant.
#include <algorithm>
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

// Peak limiter with instant attack and a one-pole release. `envelope` is the
// gain applied; `display` follows it down at once and up with the same release,
// for the editor's gain-reduction meter. 1.0 is no reduction.
struct Limiter {
    static constexpr float kReleaseSeconds = 0.2f;

    float envelope = 1.0f;
    float display = 1.0f;

    static float calculate_coeff(float sample_rate) { return lp1_coeff(kReleaseSeconds * sample_rate); }

    // Per sample: target = 1 / max(|x|, 1); the envelope drops to the target at
    // once or rises towards it by k; the sample becomes x · envelope. The drop
    // assigns the target itself rather than stepping by a coefficient of 1, and
    // the product is clamped to ±1, so that rounding cannot leave a loud sample
    // a little above full scale. NaN passes as NaN and counts as quiet.
    void process(std::span<float> samples, float k) {
        float e = envelope;
        float d = display;
        for (float& x : samples) {
            const float target = 1.0f / std::fmax(std::fabs(x), 1.0f);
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
};

// A channel's post stage after downsampling: DC blocker when the distortion
// character asks for it (otherwise its state waits untouched), then the limiter.
inline void run_channel_post(std::span<float> samples, DcBlocker& dc, Limiter& limiter, const DcCoeffs& dc_coeffs,
                             float limiter_coeff, ParamDistortion distortion, bool safety) {
    if (wants_dcblock(distortion)) dc.process(samples, dc_coeffs);
    limiter.run(samples, limiter_coeff, safety);
}

}  // namespace pemrix::dsp
