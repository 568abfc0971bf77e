#pragma once
// Forward real FFT of one length into a spectrum of length/2 + 1 bins.
#include <complex>
#include <cstddef>
#include <memory>
#include <span>

#include "zorvik_dsp/block/buffer.h"

struct kiss_fftr_state;

namespace zorvik_dsp {

class Fft {
public:
    // length must be even and positive. The spectrum has `channels` channels;
    // run() fills channel 0.
    Fft(std::size_t length, std::size_t channels);
    ~Fft();
    Fft(Fft&&) noexcept;
    Fft& operator=(Fft&&) noexcept;

    std::size_t length() const { return length_; }
    BlockBufferRef<std::complex<float>> spectrum() const { return spectrum_.as_ref(); }

    // Transforms exactly length() real samples and calls f with the spectrum:
    // length/2 + 1 unnormalised bins, X[k] = Σ x[n]·e^(−2πi·k·n/length), bin k
    // at k·sample_rate/length. input may serve as work space: its contents
    // are unspecified afterwards. Allocates nothing.
    template <class F>
    decltype(auto) run(std::span<float> input, F&& f) {
        transform(input);
        return f(spectrum_.as_ref().get_channel(0));
    }

private:
    struct FreePlan {
        void operator()(kiss_fftr_state* plan) const;
    };

    void transform(std::span<float> input);

    std::size_t length_;
    std::unique_ptr<kiss_fftr_state, FreePlan> plan_;
    BlockBuffer<std::complex<float>> spectrum_;
};

}  // namespace zorvik_dsp
