/*
 * Maps each distortion character to its scalar input gain, its output compensation and its
 * DC-blocker flag, each chosen by a switch on the kind.
 */
#include "dsp/nonlin.h"

#include <cmath>
#include <numbers>

namespace pemrix::dsp {

float pregain(ParamDistortion kind, float drive) {
    switch (kind) {
    case ParamDistortion::Clean: return 1.0f;
    case ParamDistortion::Fuzz: return 0.5f * drive;
    case ParamDistortion::Fold: return 2.0f * drive;
    // Subtle, Heavy, Warm and Chew feed the drive in unchanged.
    default: return drive;
    }
}

float postgain(ParamDistortion kind, float drive) {
    switch (kind) {
    case ParamDistortion::Clean: return 1.0f;
    case ParamDistortion::Subtle: return 1.0f / drive;
    // With drive 2, ws_algebraic_odd(1) is 1/√2, so the gain is 0.5·√2 ≈ 0.707.
    case ParamDistortion::Heavy: return 0.5f / ws_algebraic_odd(0.5f * drive);
    case ParamDistortion::Warm: return 0.5f / ws_algebraic_even(0.5f * drive);
    case ParamDistortion::Fuzz: return 1.0f / ws_vectordrive(0.5f * drive);
    case ParamDistortion::Chew: return 2.0f / drive;
    // From π/2 upward the argument is held there, so the gain stays at 0.5.
    case ParamDistortion::Fold: return 0.5f / std::sin(min(drive, std::numbers::pi_v<float> / 2.0f));
    }
    // Reached only by a value outside the listed characters.
    return 1.0f;
}

bool wants_dcblock(ParamDistortion kind) {
    return kind == ParamDistortion::Warm || kind == ParamDistortion::Fuzz || kind == ParamDistortion::Chew;
}

}  // namespace pemrix::dsp
