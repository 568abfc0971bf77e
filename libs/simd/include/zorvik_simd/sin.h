#pragma once
// A four-lane sine: one polynomial whose arithmetic is the same in every
// dispatch variant (plain multiplies and adds; the project never contracts
// them), within three ulp of the C library's sinf for |x| ≤ 8192 (two up to 64).
// Lanes beyond that, infinities and NaN take the C library lane by lane.
//
// It sits inside the ladder's feedback loop, so what counts is the length of
// its chain of dependent operations. Arguments up to 4096 take a reduction in
// single precision: k = round(x · 2/π) by adding and subtracting 1.5 · 2^23,
// then r = x − k·π/2 with π/2 split in four (the first three parts have 12
// bits, so their products with k < 2^12 are exact and the first subtraction
// loses nothing; 60 bits in all keep r's relative precision next to a zero of
// the sine). The ladder's characters feed it arguments in the hundreds at
// ordinary settings (a loud, driven, resonant voice), so this whole range has
// to be fast. Larger arguments take a reduction by π/4 in double precision.
// On |r| ≤ π/4 minimax polynomials for sin or cos (coefficients from
// Moshier's Cephes sinf), chosen by k mod 4 with the sign from k mod 4,
// grouped so that no step waits on more than four before it.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "zorvik_simd/f32x4.h"

namespace zorvik_simd {

namespace detail {

// Reduction to r = |x| − j·π/4 with j even, in double precision with π/4
// split in two (the first part has 30 bits, so its product with j < 2^23 is
// exact), then the polynomials as below on |r| ≤ π/4.
ZORVIK_SIMD_INLINE F32x4 sin_wide(F32x4 x) {
    constexpr float kFourOverPi = 1.27323954473516f;
    constexpr double kPi4a = 0x1.921fb548p-1;
    constexpr double kPi4b = -0x1.de973dcb3b39ap-32;
    constexpr float kReach = 8192.0f;

    const __m128 sign_bit = _mm_set1_ps(-0.0f);
    const __m128 sign = _mm_and_ps(x.v, sign_bit);
    const F32x4 a = abs(x);

    // j = the even integer nearest |x| · 4/π from above the truncation.
    __m128i j = _mm_cvttps_epi32(_mm_mul_ps(a.v, _mm_set1_ps(kFourOverPi)));
    j = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(~1));
    const __m128d pa = _mm_set1_pd(kPi4a);
    const __m128d pb = _mm_set1_pd(kPi4b);
    const __m128d a_lo = _mm_cvtps_pd(a.v);
    const __m128d a_hi = _mm_cvtps_pd(_mm_movehl_ps(a.v, a.v));
    const __m128d j_lo = _mm_cvtepi32_pd(j);
    const __m128d j_hi = _mm_cvtepi32_pd(_mm_shuffle_epi32(j, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128d r_lo = _mm_sub_pd(_mm_sub_pd(a_lo, _mm_mul_pd(j_lo, pa)), _mm_mul_pd(j_lo, pb));
    const __m128d r_hi = _mm_sub_pd(_mm_sub_pd(a_hi, _mm_mul_pd(j_hi, pa)), _mm_mul_pd(j_hi, pb));
    const F32x4 r{_mm_movelh_ps(_mm_cvtpd_ps(r_lo), _mm_cvtpd_ps(r_hi))};
    const F32x4 z = r * r;

    // The polynomials in Estrin's form: fewer steps one after the other than
    // Horner's, which matters inside the ladder's feedback loop.
    //   sin r ≈ r + r z (s1 + s2 z + s3 z²),   cos r ≈ 1 − z/2 + z² (c1 + c2 z + c3 z²)
    const F32x4 z2 = z * z;
    const F32x4 ps = (F32x4::splat(-1.6666654611e-1f) + F32x4::splat(8.3321608736e-3f) * z) +
                     F32x4::splat(-1.9515295891e-4f) * z2;
    const F32x4 pc = (F32x4::splat(4.166664568298827e-2f) + F32x4::splat(-1.388731625493765e-3f) * z) +
                     F32x4::splat(2.443315711809948e-5f) * z2;
    const F32x4 s = (r * z) * ps + r;
    const F32x4 c = (z2 * pc - F32x4::splat(0.5f) * z) + F32x4::splat(1.0f);

    // j mod 4 = 2: the cosine; j mod 8 = 4 or 6: negated.
    const M32x4 use_cos{_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j, _mm_set1_epi32(2)), _mm_set1_epi32(2)))};
    const __m128 flip = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(j, _mm_set1_epi32(4)), 29));
    F32x4 out{_mm_xor_ps(select(use_cos, c, s).v, _mm_xor_ps(sign, flip))};

    const uint32_t far = (~(a <= F32x4::splat(kReach))).bits();
    if (far != 0) [[unlikely]] {
        auto v = out.to_array();
        const auto in = x.to_array();
        for (int l = 0; l < 4; ++l)
            if ((far >> l) & 1u) v[l] = std::sin(in[l]);
        out = F32x4::set(v[0], v[1], v[2], v[3]);
    }
    return out;
}

}  // namespace detail

// 2/π in single precision: a quadrant estimate t = a · kTwoOverPi.
inline constexpr float kTwoOverPi = 0.636619772367581343f;

// sin a, where t estimates a · 2/π: t only picks the quadrant, so a caller
// may compute it beside a, from an earlier point of a's chain of operations,
// and take those operations off the sine's chain. A lane whose t picks a
// wrong quadrant (|r| beyond π/4 by more than rounding) takes the slow
// reduction, so any t gives the sine; a close one gives it fast.
ZORVIK_SIMD_INLINE F32x4 sin_with_quadrant(F32x4 a, F32x4 t) {
    constexpr float kShift = 0x1.8p23f;
    constexpr float kP1 = 0x1.922p+0f;
    constexpr float kP2 = -0x1.2aep-18f;
    constexpr float kP3 = -0x1.deap-31f;
    constexpr float kP4 = 0x1.184698p-44f;
    constexpr float kNear = 4096.0f;
    constexpr float kQuarter = 0.7864f;  // π/4 and a margin for a quadrant picked at a rounding's tie

    const F32x4 u = t + F32x4::splat(kShift);
    const F32x4 k = u - F32x4::splat(kShift);
    // The last two parts are summed aside (k is known early), so the chain
    // from a has three subtractions.
    const F32x4 r = ((a - k * F32x4::splat(kP1)) - k * F32x4::splat(kP2)) - (k * F32x4::splat(kP3) + k * F32x4::splat(kP4));

    //   sin r ≈ (r + s1 r z) + r z² (s2 + s3 z),   cos r ≈ (1 − z/2 + c1 z²) + z³ (c2 + c3 z),   z = r²
    const F32x4 z = r * r;
    const F32x4 z2 = z * z;
    const F32x4 rz = r * z;
    const F32x4 s = (r + rz * F32x4::splat(-1.6666654611e-1f)) +
                    (rz * z) * (F32x4::splat(8.3321608736e-3f) + F32x4::splat(-1.9515295891e-4f) * z);
    const F32x4 co = ((F32x4::splat(1.0f) - F32x4::splat(0.5f) * z) + z2 * F32x4::splat(4.166664568298827e-2f)) +
                     (z2 * z) * (F32x4::splat(-1.388731625493765e-3f) + F32x4::splat(2.443315711809948e-5f) * z);

    // k sits in the low bits of u: k mod 4 = 1 or 3 takes the cosine, 2 or 3
    // negates. A zero argument keeps its sign (the polynomial gives +0).
    const __m128i q = _mm_castps_si128(u.v);
    const M32x4 use_cos{_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, _mm_set1_epi32(1)), _mm_set1_epi32(1)))};
    const __m128 zero_sign = _mm_and_ps(_mm_and_ps(a.v, _mm_set1_ps(-0.0f)), (a == F32x4::zero()).v);
    const __m128 flip = _mm_or_ps(_mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(q, _mm_set1_epi32(2)), 30)), zero_sign);
    F32x4 out{_mm_xor_ps(select(use_cos, co, s).v, flip)};

    const M32x4 far = ~(abs(a) <= F32x4::splat(kNear)) | ~(abs(r) <= F32x4::splat(kQuarter));
    if (far.any()) [[unlikely]]
        out = select(far, detail::sin_wide(a), out);
    return out;
}

ZORVIK_SIMD_INLINE F32x4 sin(F32x4 x) { return sin_with_quadrant(x, x * F32x4::splat(kTwoOverPi)); }

}  // namespace zorvik_simd
