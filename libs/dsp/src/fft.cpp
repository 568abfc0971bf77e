/*
 * Wraps kissfft's real-input forward transform. The constructor checks the length, sizes the
 * spectrum to length/2 + 1 bins per channel and allocates one plan for that length. transform runs
 * that plan on a block of exactly that length and writes the bins into channel 0.
 */
#include "zorvik_dsp/block/fft.h"

#include <kiss_fftr.h>

#include <new>

#include "zorvik/fatal.h"

namespace zorvik_dsp {

// kissfft's complex type and std::complex<float> are both two floats, real first.
static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>));
static_assert(alignof(kiss_fft_cpx) <= alignof(std::complex<float>));

void Fft::FreePlan::operator()(kiss_fftr_state* plan) const { kiss_fftr_free(plan); }

Fft::Fft(std::size_t length, std::size_t channels)
    : length_(length), spectrum_(length / 2 + 1, channels) {
    // The 2^30 cap keeps the later cast of the length to int in range.
    if (length == 0 || length % 2 != 0 || length > (1u << 30)) zorvik::fatal("fft length must be even and positive");
    plan_.reset(kiss_fftr_alloc(static_cast<int>(length), 0, nullptr, nullptr));
    if (!plan_) throw std::bad_alloc();
}

Fft::~Fft() = default;
Fft::Fft(Fft&&) noexcept = default;
Fft& Fft::operator=(Fft&&) noexcept = default;

void Fft::transform(std::span<float> input) {
    if (input.size() != length_) zorvik::fatal("fft input length differs from the planned length");
    auto out = spectrum_.as_mut().get_channel_mut(0);
    kiss_fftr(plan_.get(), input.data(), reinterpret_cast<kiss_fft_cpx*>(out.data()));
}

}  // namespace zorvik_dsp
