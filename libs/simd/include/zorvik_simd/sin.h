#pragma once
// A four-lane sine: one polynomial whose arithmetic is the same in every
// dispatch variant (plain multiplies and adds; the project never contracts
// them), within two ulp of the C library's sinf for |x| ≤ 8192.
// Lanes beyond that, infinities and NaN take the C library lane by lane.
//
// Reduction to r = |x| − j·π/4 with j even, in double precision with π/4
// split in two (the first part has 30 bits, so its product with j < 2^23 is
// exact): r keeps its relative precision even next to a zero of the sine.
// Then on |r| ≤ π/4 a minimax polynomial for sin or cos in single precision,
// chosen by j mod 4, and the sign from j mod 8 and the sign of x
// (coefficients from Moshier's Cephes sinf).
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "zorvik_simd/f32x4.h"

namespace zorvik_simd {

ZORVIK_SIMD_INLINE F32x4 sin(F32x4 x) {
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

}  // namespace zorvik_simd
