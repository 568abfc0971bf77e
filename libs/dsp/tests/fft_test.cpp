/*
 * Checks Fft against a double-precision DFT on random input at a power of two, an even
 * non-power-of-two and the smallest length. It also checks the bin count and the unnormalised
 * scale, the stop on a wrong length, and the periodic Hann window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "zorvik_dsp/block/fft.h"
#include "zorvik_dsp/block/window.h"

namespace {

// X[k] = Σ x[n]·e^(−2πi·k·n/N) in double precision, straight from the definition.
std::complex<double> dft_bin(const std::vector<float>& x, size_t k) {
    const size_t n = x.size();
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // Reducing k·i modulo n first keeps the angle in [0, 2π) and precise; for n = 1024, k =
        // 511 and i = 1023 it uses 513 in place of 522753.
        const double angle = -2.0 * std::numbers::pi * double((k * i) % n) / double(n);
        sum += double(x[i]) * std::complex<double>(std::cos(angle), std::sin(angle));
    }
    return sum;
}

TEST(Fft, MatchesADirectDftUnnormalised) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (size_t length : {1024u, 96u, 2u}) {
        zorvik_dsp::Fft fft(length, 1);
        EXPECT_EQ(fft.spectrum().samples(), length / 2 + 1);
        std::vector<float> x(length);
        for (float& v : x) v = dist(rng);
        // run takes a writable span, so the transform gets a copy and the reference DFT reads the
        // unchanged x.
        std::vector<float> work = x;
        // The callback returns the number of bins it saw, and the test expects that value back
        // from run as N/2 + 1.
        const size_t bins = fft.run(work, [&](std::span<const std::complex<float>> spectrum) {
            for (size_t k = 0; k < spectrum.size(); ++k) {
                const std::complex<double> want = dft_bin(x, k);
                EXPECT_NEAR(spectrum[k].real(), want.real(), 1e-3) << "length " << length << " bin " << k;
                EXPECT_NEAR(spectrum[k].imag(), want.imag(), 1e-3) << "length " << length << " bin " << k;
            }
            return spectrum.size();
        });
        EXPECT_EQ(bins, length / 2 + 1);
    }
}

TEST(Fft, SpectrumShapeAndScaling) {
    zorvik_dsp::Fft fft(1024, 2);
    EXPECT_EQ(fft.spectrum().samples(), 513u);
    EXPECT_EQ(fft.spectrum().channels(), 2u);
    // A cosine of amplitude 1 in bin 8 gives N/2 there and nothing elsewhere.
    std::vector<float> x(1024);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::cos(2.0 * std::numbers::pi * 8.0 * double(i) / 1024.0));
    fft.run(x, [](std::span<const std::complex<float>> s) {
        EXPECT_NEAR(s[8].real(), 512.0f, 1e-3f);
        EXPECT_NEAR(std::abs(s[0]), 0.0f, 1e-3f);
        EXPECT_NEAR(std::abs(s[9]), 0.0f, 1e-3f);
    });
}

TEST(FftDeathTest, WrongInputLengthStops) {
    zorvik_dsp::Fft fft(64, 1);
    std::vector<float> x(63);
    EXPECT_DEATH(fft.run(x, [](auto) {}), ::testing::HasSubstr("fft input length differs from the planned length\n"));
    // An odd length stops in the constructor, before any plan is allocated.
    EXPECT_DEATH(zorvik_dsp::Fft(63, 1), ::testing::HasSubstr("fft length must be even and positive\n"));
}

TEST(Window, PeriodicHann) {
    std::vector<float> w(1024);
    zorvik_dsp::window::hann_periodic(w);
    EXPECT_EQ(w[0], 0.0f);
    // With N = 1024, i = 512 gives an angle of exactly π, so the periodic window peaks at N/2.
    EXPECT_EQ(w[512], 1.0f);
    for (size_t i = 0; i < w.size(); ++i)
        ASSERT_NEAR(w[i], 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / 1024.0), 1e-6) << i;
}

}  // namespace
