#pragma once
// Polyphase IIR half-band stages for 2× interpolation and decimation.
//
// The half-band filter is H(z) = ½ (A0(z²) + z⁻¹ A1(z²)), where A0 and A1 are
// chains of first-order allpass sections (c + z⁻¹) / (1 + c z⁻¹) that run at the
// lower of the two rates. Interpolation feeds one input sample to both chains
// and emits the even chain's output, then the odd chain's; decimation feeds
// the even sample to A0 and the odd one to A1 and averages A0's output with
// A1's output of the previous pair.
//
// The two chains of a stage run side by side as lanes of one vector: lane 1
// the even chain A0, lane 0 the odd chain A1. Lanes 2 and 3 repeat that layout
// for a second channel, so a stereo pair costs the same vector operations as
// one channel; the lanes never mix, so a channel's samples do not depend on
// its partner. Everything is inline so that each instruction-set variant of a
// dispatched caller gets its own compilation.
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "zorvik_simd/f32x4.h"

namespace zorvik_dsp::xsample::hiir {

using zorvik_simd::F32x4;

// The allpass coefficients of one stage: section j of the even chain A0 and of
// the odd chain A1.
template <std::size_t S>
struct Coeffs {
    std::array<float, S> even;
    std::array<float, S> odd;
};

// Five sections per chain: flat to 0.2375 and at least 120 dB down above 0.27
// of the higher rate. Used where the transition must be narrow.
inline constexpr Coeffs<5> kSteep{
    {0.0281433612f, 0.220392153f, 0.48197794f, 0.71029222f, 0.885004103f},
    {0.106663376f, 0.350845695f, 0.603311479f, 0.803074241f, 0.961551905f},
};

// Two sections per chain: flat to 0.125 and at least 100 dB down above 0.375
// of the higher rate. Enough for stages whose input is already band-limited.
inline constexpr Coeffs<2> kLight{
    {0.0411807783f, 0.387024224f},
    {0.166560471f, 0.741552949f},
};

// One channel's state of one stage: each section's previous input and previous
// output as {odd chain, even chain}, and for decimation the odd chain's output
// of the previous pair.
template <std::size_t S>
struct State {
    std::array<std::array<float, 2>, S> x{};
    std::array<std::array<float, 2>, S> y{};
    float odd_out = 0.0f;
};

// One allpass section on every lane: y = c (x − y₁) + x₁.
ZORVIK_SIMD_INLINE F32x4 allpass(F32x4 x, F32x4 c, F32x4& x_prev, F32x4& y_prev) {
    const F32x4 y = c * (x - y_prev) + x_prev;
    x_prev = x;
    y_prev = y;
    return y;
}

// f(integral_constant<j>) for j = 0 … N − 1, in order, spelled out at compile
// time so that whatever f indexes with j stays addressable as a register.
template <std::size_t N, class F>
ZORVIK_SIMD_INLINE void for_each_index(F&& f) {
    [&]<std::size_t... J>(std::index_sequence<J...>) ZORVIK_SIMD_INLINE_LAMBDA {
        (f(std::integral_constant<std::size_t, J>{}), ...);
    }(std::make_index_sequence<N>{});
}

// The states of one stage for one or two channels, held in vectors while a
// block runs and written back afterwards. Every section is spelled out with a
// constant index (no loop over sections), so the compiler keeps each state in
// a register instead of storing and reloading it between samples, which would
// put a store-to-load delay into every section's recurrence.
template <std::size_t S>
struct Lanes {
    std::array<F32x4, S> c;
    std::array<F32x4, S> x;
    std::array<F32x4, S> y;

    Lanes() = default;
    ZORVIK_SIMD_INLINE Lanes(const Coeffs<S>& k, const State<S>& a, const State<S>& b) {
        each([&](auto j) ZORVIK_SIMD_INLINE_LAMBDA {
            c[j] = F32x4::set(k.odd[j], k.even[j], k.odd[j], k.even[j]);
            x[j] = F32x4::set(a.x[j][0], a.x[j][1], b.x[j][0], b.x[j][1]);
            y[j] = F32x4::set(a.y[j][0], a.y[j][1], b.y[j][0], b.y[j][1]);
        });
    }

    // Lanes 0 and 1 into a, lanes 2 and 3 into b (when given).
    ZORVIK_SIMD_INLINE void store(State<S>& a, State<S>* b) const {
        each([&](auto j) ZORVIK_SIMD_INLINE_LAMBDA {
            const auto xs = x[j].to_array();
            const auto ys = y[j].to_array();
            a.x[j] = {xs[0], xs[1]};
            a.y[j] = {ys[0], ys[1]};
            if (b != nullptr) {
                b->x[j] = {xs[2], xs[3]};
                b->y[j] = {ys[2], ys[3]};
            }
        });
    }

    // The sections in order, each feeding the next.
    ZORVIK_SIMD_INLINE F32x4 run(F32x4 in) {
        each([&](auto j) ZORVIK_SIMD_INLINE_LAMBDA { in = allpass(in, c[j], x[j], y[j]); });
        return in;
    }

private:
    template <class F>
    ZORVIK_SIMD_INLINE static void each(F&& f) {
        for_each_index<S>(f);
    }
};

// 2× interpolation of n samples per channel: out[2i] from the even chain,
// out[2i + 1] from the odd chain, no scaling. With Two the second channel runs
// in lanes 2 and 3 (b, in_b, out_b); without it those are ignored. Input i is
// read before outputs 2i and 2i + 1 are written, so the output may overlap the
// input when it starts n samples earlier in the same buffer.
template <std::size_t S, bool Two>
ZORVIK_SIMD_INLINE void interpolate(const Coeffs<S>& k, State<S>& a, State<S>& b, const float* in_a,
                                    const float* in_b, float* out_a, float* out_b, std::size_t n) {
    Lanes<S> r(k, a, Two ? b : a);
    for (std::size_t i = 0; i < n; ++i) {
        const float xa = in_a[i];
        const float xb = Two ? in_b[i] : xa;
        const auto v = r.run(F32x4::set(xa, xa, xb, xb)).to_array();
        out_a[2 * i] = v[1];
        out_a[2 * i + 1] = v[0];
        if constexpr (Two) {
            out_b[2 * i] = v[3];
            out_b[2 * i + 1] = v[2];
        }
    }
    r.store(a, Two ? &b : nullptr);
}

// 2× decimation to n samples per channel: y[i] = ½ (A0(x[2i]) + A1(x[2i − 1])).
// Lanes as for interpolate. Output i is written after inputs 2i and 2i + 1
// are read, so decimating in place is safe.
template <std::size_t S, bool Two>
ZORVIK_SIMD_INLINE void decimate(const Coeffs<S>& k, State<S>& a, State<S>& b, const float* in_a, const float* in_b,
                                 float* out_a, float* out_b, std::size_t n) {
    Lanes<S> r(k, a, Two ? b : a);
    float odd_a = a.odd_out;
    float odd_b = b.odd_out;
    for (std::size_t i = 0; i < n; ++i) {
        const float ea = in_a[2 * i];
        const float oa = in_a[2 * i + 1];
        const float eb = Two ? in_b[2 * i] : ea;
        const float ob = Two ? in_b[2 * i + 1] : oa;
        const auto v = r.run(F32x4::set(oa, ea, ob, eb)).to_array();
        out_a[i] = 0.5f * (v[1] + odd_a);
        odd_a = v[0];
        if constexpr (Two) {
            out_b[i] = 0.5f * (v[3] + odd_b);
            odd_b = v[2];
        }
    }
    r.store(a, Two ? &b : nullptr);
    a.odd_out = odd_a;
    if constexpr (Two) b.odd_out = odd_b;
}

}  // namespace zorvik_dsp::xsample::hiir
