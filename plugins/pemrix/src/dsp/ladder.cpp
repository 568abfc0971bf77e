#include "dsp/ladder.h"

#include "zorvik/fatal.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace pemrix::dsp {

namespace {

// Clamp that sends NaN to the lower limit.
float clamp_finite(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

float scale_exp2(float base, float depth, float cv, float unit) {
    if (depth == 0.0f) return base;
    return base * std::exp2(cv * depth * unit);
}

// Position reduced to one turn of the axis, [0, 4).
float wrap_morph(float position) {
    static constexpr float turn = static_cast<float>(morph_rows) / morph_rows_per_unit;
    float p = std::fmod(position, turn);
    if (p < 0.0f) p += turn;
    // Non-finite positions, and tiny negative ones that round up to a whole turn.
    if (!(p < turn)) p = 0.0f;
    return p;
}

}  // namespace

ModTargets modulate(const ModTargets& base, const ModTargets& depth, float cv) {
    ModTargets t;
    t.cutoff = clamp_finite(scale_exp2(base.cutoff, depth.cutoff, cv, 1.0f), min_cutoff, max_cutoff);
    t.resonance = clamp_finite(depth.resonance == 0.0f ? base.resonance : base.resonance + cv * depth.resonance,
                               0.0f, 1.0f);
    t.morph = depth.morph == 0.0f ? base.morph : base.morph + cv * depth.morph;
    t.drive = clamp_finite(scale_exp2(base.drive, depth.drive, cv, db_to_log2), min_drive, max_drive);
    t.gain = clamp_finite(scale_exp2(base.gain, depth.gain, cv, db_to_log2), 0.0f, max_gain);
    return t;
}

CvRange just_noticeable_range(float cv, const ModTargets& depth, float resonance) {
    static constexpr float inf = std::numeric_limits<float>::infinity();
    CvRange r{-inf, inf};
    auto limit = [&](float half_width) {
        r.lo = std::fmax(r.lo, cv - half_width);
        r.hi = std::fmin(r.hi, cv + half_width);
    };
    // Written with (1 - u) as a factor so that u = 1 gives an empty range, not a division by zero.
    if (depth.resonance != 0.0f) limit(0.0005f * (1.0f - resonance) / std::fabs(8.7f * depth.resonance));
    if (depth.cutoff != 0.0f) limit(0.00005f / std::fabs(depth.cutoff));
    if (depth.morph != 0.0f) limit(0.00005f / std::fabs(depth.morph));
    if (depth.drive != 0.0f) limit(0.0005f / std::fabs(depth.drive));
    if (depth.gain != 0.0f) limit(0.0005f / std::fabs(depth.gain));
    return r;
}

// F = (position + 4) × 16; rows floor(F) and the next (mod 64), blended by
// F − floor(F). The wrap to one turn is taken only where that arithmetic
// fails: below −4 the fraction would turn negative and extrapolate, from
// 2^24 on the row index would saturate, and non-finite positions have none.
TapWeights oberheim(float position) {
    const float p = position >= -4.0f && position < 0x1p24f ? position : wrap_morph(position);
    const float f_row = (p + 4.0f) * morph_rows_per_unit;
    const float row = std::floor(f_row);
    const float frac = f_row - row;
    const auto i = static_cast<std::size_t>(row) % morph_rows;
    const TapWeights& a = morph_table[i];
    const TapWeights& b = morph_table[(i + 1) % morph_rows];
    TapWeights w;
    for (int k = 0; k < morph_taps; ++k) w[k] = a[k] + frac * (b[k] - a[k]);
    return w;
}

Modulated Modulated::build(const ModTargets& t, const VoiceContext& c) {
    const float wet = c.mix * t.gain * dsp::postgain(c.kind, t.drive);
    const float w = clamp_finite(t.cutoff * c.inv_sample_rate * c.inv_oversampling, 0.0f, max_norm_cutoff);
    // tan(pi w) to third order: pi w + (pi^3 / 3) w^3.
    const float g = std::numbers::pi_v<float> * w + 10.335426f * (w * w * w);
    const float G = g / (1.0f + g);

    Modulated r;
    r.g_pow[0] = G;
    r.g_pow[1] = G * G;
    r.g_pow[2] = r.g_pow[1] * G;
    r.g_pow[3] = r.g_pow[2] * G;
    r.state_gain = 1.0f - G;
    // Coefficients of the stage states in F(y0) (Horner in G); d = G^4 + (1 - G)^4
    // is the coefficient of y0 itself. The states enter through (1 - G) = 1 / (1 + g).
    const float a = 2.0f * G - 4.0f;
    const float b = G * a + 6.0f;
    const float cc = G * b - 4.0f;
    const float d = G * cc + 1.0f;
    r.fb_coeff = {cc / (1.0f + g), b / (1.0f + g), a / (1.0f + g), 2.0f / (1.0f + g)};
    r.reso2 = 2.0f * t.resonance;
    r.norm = 1.0f / (r.reso2 * d + 1.0f);
    r.pregain = dsp::pregain(c.kind, t.drive);

    const TapWeights m = oberheim(t.morph);
    r.input_mix = m[0] * wet;
    for (int k = 0; k < 4; ++k) r.tap_mix[k] = m[k + 1] * wet;
    return r;
}

bool run_ladder(std::span<float> samples, std::span<const Modulated> records, LadderState<float>& s, Nonlin& nonlin,
                ParamDistortion kind, float mix) {
    if (records.size() < samples.size()) [[unlikely]]
        zorvik::fatal("assertion failed: range.end <= self.length");
    nonlin.set_kind(kind);
    const float dry = 1.0f - mix;
    with_distortion(kind, [&](auto k) {
        ladder_loop<k()>(s, nonlin.env, nonlin.env_coeff, records.data(), samples.data(), samples.size(), dry);
    });
    // A non-finite input or an overflow would otherwise hold the channel at NaN forever.
    const bool finite = std::isfinite(s[0]) && std::isfinite(s[1]) && std::isfinite(s[2]) && std::isfinite(s[3]) &&
                        std::isfinite(nonlin.env);
    if (!finite) [[unlikely]] {
        s = {};
        nonlin.reset();
        for (float& x : samples) x = 0.0f;
    }
    return finite;
}

}  // namespace pemrix::dsp
