#pragma once
// The analytic response of the ladder voice's structure, in double: four
// trapezoidal one-poles L(z) = g (1 + z^-1) / ((1 + g) - (1 - g) z^-1) in
// series, resonance y0 = w (1 + 2u) / (1 + 2u F) with F = (1 - L)^4 + L^4,
// and the output wet * sum(m_k L^k) * y0 + (1 - mix) x; and the test signals
// the responses are measured with.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace ladder_model {

using cd = std::complex<double>;
using Taps = std::array<double, 5>;

constexpr double pi = std::numbers::pi;

// Classic ladder responses as tap sums over [y0, y1, y2, y3, y4].
constexpr Taps lp24{0, 0, 0, 0, 1};
constexpr Taps lpbp{0, 0, 0, 1, -1};
constexpr Taps band{0, 0, 1, -2, 1};
constexpr Taps hpbp{0, 1, -3, 3, -1};
constexpr Taps hp24{1, -4, 6, -4, 1};
constexpr Taps hp12{0.5, -1, 0.5, 0, 0};
constexpr Taps hp6{0.354, -0.354, 0, 0, 0};
constexpr Taps peak{0.25, 0, 0, 0, 0};
constexpr Taps lp6{0, 0.354, 0, 0, 0};
constexpr Taps lp12{0, 0, 0.5, 0, 0};

// A response to check: a named morph position and its tap sum, with the
// filter settings (the wet gain is gain * mix).
struct ResponseCase {
    const char* name;
    float morph;
    Taps taps;
    float resonance;
    float cutoff;
    float gain = 1.0f;
    float mix = 1.0f;
};

// One-pole gain of a cutoff at the oversampled rate: tan(pi w) to third order.
inline double warp(double cutoff, double rate) {
    const double w = std::min(cutoff / rate, 0.499);
    return pi * w + 10.335426 * w * w * w;
}

// Where the four-pole low-pass reads -12.04 dB: tan(omega / 2) = g.
inline double digital_cutoff(double cutoff, double rate) { return rate * std::atan(warp(cutoff, rate)) / pi; }

inline cd response(double f, double rate, double cutoff, double u, const Taps& m, double wet, double mix) {
    const double g = warp(cutoff, rate);
    const cd zi = std::polar(1.0, -2.0 * pi * f / rate);
    const cd L = g * (1.0 + zi) / ((1.0 + g) - (1.0 - g) * zi);
    const cd F = std::pow(1.0 - L, 4) + std::pow(L, 4);
    const cd y0 = (1.0 + 2.0 * u) / (1.0 + 2.0 * u * F);
    cd taps = 0.0;
    for (int k = 0; k < 5; ++k) taps += m[k] * std::pow(L, k);
    return wet * taps * y0 + (1.0 - mix);
}

// The spectrum of a (decayed) impulse response at f.
inline cd dft_at(std::span<const float> h, double f, double rate) {
    cd sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n) sum += double(h[n]) * std::polar(1.0, -2.0 * pi * f * double(n) / rate);
    return sum;
}

inline double db(double x) { return 20.0 * std::log10(x); }

// A unit impulse followed by n - 1 zeros.
inline std::vector<float> impulse(std::size_t n) {
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    return x;
}

// n samples of a sine at freq for a sample rate.
inline std::vector<float> sine(std::size_t n, double freq, double rate, float amp) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = amp * float(std::sin(2.0 * pi * freq * double(i) / rate));
    return x;
}

// n samples of white noise in [-amp, amp); each seed gives its own sequence.
inline std::vector<float> noise(std::size_t n, float amp, uint32_t seed = 0) {
    std::vector<float> x(n);
    uint32_t r = 12345u + seed * 7919u;
    for (float& v : x) {
        r = r * 1664525u + 1013904223u;
        v = amp * (float(r >> 8) / float(1 << 24) * 2.0f - 1.0f);
    }
    return x;
}

// Frequency of a tone from its rising zero crossings over the last n
// samples; 0 with fewer than 11 crossings.
inline double tone_frequency(std::span<const float> y, std::size_t n, double rate) {
    std::vector<std::size_t> ups;
    for (std::size_t i = y.size() - n; i < y.size(); ++i)
        if (y[i - 1] < 0.0f && y[i] >= 0.0f) ups.push_back(i);
    if (ups.size() <= 10) return 0.0;
    return rate * double(ups.size() - 1) / double(ups.back() - ups.front());
}

inline double peak_of(std::span<const float> x) {
    double p = 0.0;
    for (float v : x) p = std::max(p, double(std::fabs(v)));
    return p;
}

}  // namespace ladder_model
