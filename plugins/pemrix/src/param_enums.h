#pragma once
// The enumerated parameters' values, in variant order; shared by the parameter
// set and the signal processing (which includes no host-facing header).
#include <cstdint>

namespace pemrix {

enum class ParamChannel : int32_t { Stereo, Left, Right, Mid, Side };
enum class ParamDistortion : int32_t { Clean, Subtle, Heavy, Warm, Fuzz, Chew, Fold };
enum class ParamQuality : int32_t { X2, X4, X8, X16 };  // oversampling by 2, 4, 8, 16
enum class ParamModulator : int32_t { Sine, Triangle, Saw, Square, Envelope, EnvelopeExt, AudioRate };

}  // namespace pemrix
