#pragma once
// The distortion characters of the ladder voice: where the voice saturates,
// how hard the drive pushes the signal in, and how much of it is taken back out.
#include <array>
#include <type_traits>

#include "dsp/lanes.h"
#include "dsp/onepole.h"
#include "param_enums.h"

namespace pemrix::dsp {

static constexpr int distortion_count = 7;

template <class V>
ZORVIK_SIMD_INLINE V ws_algebraic_odd(V x) {
    return x / sqrt(x * x + splat<V>(1.0f));
}

// Shifted so that the curve bends earlier for negative input: even harmonics.
template <class V>
ZORVIK_SIMD_INLINE V ws_algebraic_even(V x) {
    const V d = x - splat<V>(1.2f);
    return x / sqrt(d * d + splat<V>(1.0f));
}

template <class V>
ZORVIK_SIMD_INLINE V ws_vectordrive(V x) {
    return x / (abs(x) + splat<V>(1.0f));
}

// Input multiplier of a character for a (modulated, clamped) drive gain.
float pregain(ParamDistortion kind, float drive);
// Output compensation: brings a reference level back to itself through the
// character's static curve (0.5 for Heavy, Warm and Fold, 1 for Fuzz; linear
// for Subtle and Chew).
float postgain(ParamDistortion kind, float drive);
// Whether the character leaves a DC offset that the output DC blocker removes.
bool wants_dcblock(ParamDistortion kind);

// Per-channel state of the characters.
struct Nonlin {
    // Envelope of |ladder input| that biases Fuzz.
    float env = 0.0f;
    // [rising, falling] one-pole coefficients of that envelope.
    std::array<float, 2> env_coeff{1.0f, 1.0f};
    ParamDistortion kind = ParamDistortion::Clean;

    // Time constants of 2 ms and 20 ms counted in host-rate samples; the
    // envelope runs at the oversampled rate, so they shrink by the factor.
    void init(float sample_rate) {
        env = 0.0f;
        env_coeff = {lp1_coeff(0.002f * sample_rate), lp1_coeff(0.02f * sample_rate)};
        kind = ParamDistortion::Clean;
    }
    void reset() { env = 0.0f; }
    void set_kind(ParamDistortion k) { kind = k; }
};

// Calls f(std::integral_constant<ParamDistortion, K>) for the character K = kind,
// so that a per-sample loop is compiled once per character and chosen once per block.
template <class F>
decltype(auto) with_distortion(ParamDistortion kind, F&& f) {
    using enum ParamDistortion;
    switch (kind) {
    case Subtle: return f(std::integral_constant<ParamDistortion, Subtle>{});
    case Heavy: return f(std::integral_constant<ParamDistortion, Heavy>{});
    case Warm: return f(std::integral_constant<ParamDistortion, Warm>{});
    case Fuzz: return f(std::integral_constant<ParamDistortion, Fuzz>{});
    case Chew: return f(std::integral_constant<ParamDistortion, Chew>{});
    case Fold: return f(std::integral_constant<ParamDistortion, Fold>{});
    case Clean: break;
    }
    return f(std::integral_constant<ParamDistortion, Clean>{});
}

// Shaping of the resonance feedback difference.
template <ParamDistortion K, class V>
ZORVIK_SIMD_INLINE V feedback(V e) {
    if constexpr (K == ParamDistortion::Subtle) return ws_algebraic_odd(e);
    else return e;
}

// Shaping of the ladder input tap y = v · norm inside the resonance loop.
// `env` is the Fuzz envelope (lanes as V), `env_coeff` its [rise, fall]
// coefficients. `t` estimates the sine's argument times 2/π for Chew and Fold
// (see ladder_step), unused by the others.
template <ParamDistortion K, class V>
ZORVIK_SIMD_INLINE V cascade(V v, V norm, V t, V& env, const std::array<float, 2>& env_coeff) {
    using enum ParamDistortion;
    const V y = v * norm;
    if constexpr (K == Heavy) {
        return ws_algebraic_odd(y);
    } else if constexpr (K == Warm) {
        return ws_algebraic_even(y);
    } else if constexpr (K == Fuzz) {
        // A bias that grows with the level makes the curve asymmetric.
        env = lp1_ar(env, abs(y), env_coeff);
        return ws_vectordrive(y + splat<V>(0.6f) * env);
    } else if constexpr (K == Chew) {
        // (y + y sin 2.5y) / 2, spelled h + h sin 2.5y with h = y/2 (the same
        // value: halving is exact) so that one multiply fewer follows the sine,
        // and the sine's argument taken as v (2.5 norm), beside y rather than
        // after it, so one multiply fewer precedes the sine as well.
        const V h = splat<V>(0.5f) * y;
        return h + h * sin_with_quadrant(v * (splat<V>(2.5f) * norm), t);
    } else if constexpr (K == Fold) {
        return sin_with_quadrant(y, t);
    } else {
        return y;
    }
}

}  // namespace pemrix::dsp
