#pragma once
// The ladder voice: a four-pole zero-delay-feedback ladder whose output is a
// morphing mix of its input tap and its four stage outputs, with a resonance
// feedback that leaves DC and high frequencies at unity, a distortion
// character inside the loop, output gain and dry/wet mix.
//
// Runs at the oversampled rate. One `Modulated` record per oversampled sample
// is shared by every channel; the per-sample step is a template over the lane
// type (`float` for one channel, or `F32x4` for four channels as lanes).
#include <array>
#include <cstddef>
#include <span>

#include "dsp/lanes.h"
#include "dsp/morph_table.h"
#include "dsp/nonlin.h"

namespace pemrix::dsp {

// The five modulation targets; one record of base values and one of depths.
// Depth units: cutoff octaves, resonance units, drive and gain decibels,
// morph units, each per unit of control value.
struct ModTargets {
    float cutoff = 0.0f;     // Hz
    float resonance = 0.0f;  // 0..1
    float drive = 0.0f;      // linear gain
    float gain = 0.0f;       // linear gain
    float morph = 0.0f;      // position on the cyclic axis 0..4
};

static constexpr float min_cutoff = 2.0f;
static constexpr float max_cutoff = 48000.0f;
// Normalised cutoff limit at the oversampled rate, just below Nyquist.
static constexpr float max_norm_cutoff = 0.499f;
// Kept above zero: every character but Clean divides by the drive.
static constexpr float min_drive = 0x1p-20f;
static constexpr float max_drive = 128.0f;
static constexpr float max_gain = 512.0f;
// log2(10) / 20: decibels to a base-2 exponent.
static constexpr float db_to_log2 = 0.1660964f;

// The targets moved by one control value and clamped to their ranges. A zero
// depth leaves its target at the base value whatever the control value; a
// non-finite result falls to the lower limit (the morph axis is cyclic and
// is wrapped where it is read).
ModTargets modulate(const ModTargets& base, const ModTargets& depth, float cv);

// Control values [lo, hi) around one for which every target moves by less than
// a just-noticeable amount (cutoff and morph 0.00005, drive and gain 0.0005 dB,
// 8.7 ln(1 / (1 - u)) about 0.0005), so a record built at `cv` serves them all.
// Zero depths do not constrain the range; at resonance 1 it is empty.
struct CvRange {
    float lo;
    float hi;
    bool contains(float cv) const { return lo <= cv && cv < hi; }
};
CvRange just_noticeable_range(float cv, const ModTargets& depth, float resonance);

// What a record needs besides the targets; constant over a sub-block.
struct VoiceContext {
    float inv_sample_rate = 0.0f;   // 1 / host rate
    float inv_oversampling = 0.5f;  // 1 / oversampling factor
    float mix = 1.0f;               // dry/wet, 0..1
    ParamDistortion kind = ParamDistortion::Clean;
};

// Coefficients of one oversampled sample. The three four-lane fields load as
// aligned four-lane vectors.
struct alignas(16) Modulated {
    alignas(16) std::array<float, 4> tap_mix{};   // weights of y1..y4, times the wet gain
    alignas(16) std::array<float, 4> g_pow{};     // G, G^2, G^3, G^4
    alignas(16) std::array<float, 4> fb_coeff{};  // feedback weights of the stage states
    float input_mix = 0.0f;   // weight of y0, times the wet gain
    float state_gain = 0.0f;  // 1 - G
    float norm = 0.0f;        // 1 / (1 + 2u (G^4 + (1 - G)^4))
    float reso2 = 0.0f;       // 2u
    float pregain = 0.0f;     // input multiplier of the distortion character

    static Modulated build(const ModTargets& targets, const VoiceContext& context);
};
static_assert(sizeof(Modulated) == 80 && alignof(Modulated) == 16);

// Stage states s1..s4 of one ladder (of one channel per lane).
template <class V>
using LadderState = std::array<V, 4>;

// The coefficients of one record in every lane, with the dry gain: built once
// for a stretch of samples that shares a record and held while it runs.
template <class V>
struct LadderCoeffs {
    V pregain, fb1, fb2, fb3, fb4, reso2, norm, g1, g2, g3, g4, state_gain, tap1, tap2, tap3, tap4, input_mix, dry;

    LadderCoeffs(const Modulated& r, float dry_gain)
        : pregain(splat<V>(r.pregain)),
          fb1(splat<V>(r.fb_coeff[0])),
          fb2(splat<V>(r.fb_coeff[1])),
          fb3(splat<V>(r.fb_coeff[2])),
          fb4(splat<V>(r.fb_coeff[3])),
          reso2(splat<V>(r.reso2)),
          norm(splat<V>(r.norm)),
          g1(splat<V>(r.g_pow[0])),
          g2(splat<V>(r.g_pow[1])),
          g3(splat<V>(r.g_pow[2])),
          g4(splat<V>(r.g_pow[3])),
          state_gain(splat<V>(r.state_gain)),
          tap1(splat<V>(r.tap_mix[0])),
          tap2(splat<V>(r.tap_mix[1])),
          tap3(splat<V>(r.tap_mix[2])),
          tap4(splat<V>(r.tap_mix[3])),
          input_mix(splat<V>(r.input_mix)),
          dry(splat<V>(dry_gain)) {}
};

// One sample through the ladder with character K: `x` in, output returned,
// stage states and the character's envelope updated.
template <ParamDistortion K, class V>
ZORVIK_SIMD_INLINE V ladder_step(LadderState<V>& s, V& env, const std::array<float, 2>& env_coeff, const LadderCoeffs<V>& r, V x) {
    const V w = r.pregain * x;
    const V fs = r.fb1 * s[0] + r.fb2 * s[1] + r.fb3 * s[2] + r.fb4 * s[3];
    // Zero-delay solution of y0 = w + 2u (w - F(y0)), with F(y0) = y0 - 4y1 + 6y2 - 4y3 + 2y4
    // the four-pole low-pass plus the four-pole high-pass of y0: F is 1 at DC
    // and at high frequencies, so only the band around the cutoff is boosted.
    const V e = feedback<K>(w - fs);
    V t{};
    if constexpr (K == ParamDistortion::Chew || K == ParamDistortion::Fold) {
        // The sine's argument times 2/π, c (w + 2u (w − fs)) norm 2/π (c = 2.5 for Chew), expanded over
        // the states with the last one computed entering last: it only picks the sine's quadrant, so
        // its rounding may differ, and the reduction starts before the argument is known.
        const V q = r.norm * splat<V>((K == ParamDistortion::Chew ? 2.5f : 1.0f) * zorvik_simd::kTwoOverPi);
        const V qr = q * r.reso2;
        t = ((((q + qr) * w - (qr * r.fb1) * s[0]) - (qr * r.fb2) * s[1]) - (qr * r.fb3) * s[2]) - (qr * r.fb4) * s[3];
    }
    const V y0 = cascade<K>(w + r.reso2 * e, r.norm, t, env, env_coeff);
    // Four trapezoidal one-poles in series, y = G in + (1 - G) s, solved without delay.
    const V g1 = r.g1, g2 = r.g2, g3 = r.g3, g4 = r.g4;
    const V k = r.state_gain;
    const V a1 = k * s[0], a2 = k * s[1], a3 = k * s[2], a4 = k * s[3];
    const V y1 = g1 * y0 + a1;
    const V y2 = g2 * y0 + g1 * a1 + a2;
    const V y3 = g3 * y0 + g2 * a1 + g1 * a2 + a3;
    const V y4 = g4 * y0 + g3 * a1 + g2 * a2 + g1 * a3 + a4;
    s[0] = splat<V>(2.0f) * y1 - s[0];
    s[1] = splat<V>(2.0f) * y2 - s[1];
    s[2] = splat<V>(2.0f) * y3 - s[2];
    s[3] = splat<V>(2.0f) * y4 - s[3];
    const V taps = r.tap1 * y1 + r.tap2 * y2 + r.tap3 * y3 + r.tap4 * y4;
    return taps + r.input_mix * y0 + r.dry * x;
}

// The samples of a block in place, sample i with record i.
template <ParamDistortion K, class V>
void ladder_loop(LadderState<V>& s, V& env, const std::array<float, 2>& env_coeff, const Modulated* records, V* io,
                 std::size_t n, float dry) {
    for (std::size_t i = 0; i < n; ++i) io[i] = ladder_step<K>(s, env, env_coeff, LadderCoeffs<V>(records[i], dry), io[i]);
}

// One channel of an oversampled block, in place: takes the sub-block's
// character, then runs every sample with the record of its index. When the
// stage states or the envelope end the block non-finite, the channel is reset
// and its block silenced; the return value is then false (the caller clears
// what else of the channel carries that signal). `records` holds at least as
// many records as there are samples.
bool run_ladder(std::span<float> samples, std::span<const Modulated> records, LadderState<float>& ladder,
                Nonlin& nonlin, ParamDistortion kind, float mix);

}  // namespace pemrix::dsp
