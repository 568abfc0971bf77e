#pragma once
// Analysis windows.
#include <span>

namespace zorvik_dsp::window {

// Periodic Hann window over out.size() = n entries:
//   w[i] = 0.5 − 0.5·cos(2π·i/n),
// denominator n (not n − 1), so w[0] is exactly 0 and the window tiles with
// period n. Evaluated in single precision as cos((i·(1/n))·2π).
void hann_periodic(std::span<float> out);

}  // namespace zorvik_dsp::window
