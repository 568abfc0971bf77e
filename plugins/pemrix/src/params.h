#pragma once
// The plug-in's host-automatable parameters and their texts.
//
// Threads: every value is an atomic of the framework, readable and settable
// from any thread; each parameter's `smoothed` belongs to the audio thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/params/params.h"
#include "framework/plugin.h"
#include "param_enums.h"

namespace pemrix {

namespace params {

// Cutoff: "2.00 Hz" below 10, "100.0 Hz" below 1000, else "48.00 kHz".
std::string v2s_f32_freq_cutoff(float v);
// Modulator rate: 2 decimals below 10 Hz, 1 below 100, none below 1000, else kHz with 2.
std::string v2s_f32_freq_mod(float v);
// Sixteenths per modulator cycle: "Free" below 1, else "n/16".
std::string v2s_i32_sync_time(int32_t n);
// "free..." reads 0; "n/d" reads n * 16 / d (0 when d is 0).
std::optional<int32_t> s2v_i32_sync_time(std::string_view text);
// The name of the morph position when within 0.01 of it, else the position with 2 decimals.
std::string v2s_f32_filter_type(float v);
// A name the text begins with (any case) gives its position; else a number.
std::optional<float> s2v_f32_filter_type(std::string_view text);

}  // namespace params

struct PlugParams {
    PlugParams();
    PlugParams(const PlugParams&) = delete;
    PlugParams& operator=(const PlugParams&) = delete;

    // The 21 (id, parameter, group) entries in declaration order, groups empty.
    std::vector<framework::ParamEntry> param_map() const;

    framework::FloatParam cutoff;           // "fr", Hz
    framework::FloatParam resonance;        // "re", 0..1
    framework::FloatParam filter_type;      // "ki", morph position
    framework::FloatParam drive;            // "dr", gain factor
    framework::FloatParam gain;             // "ga", gain factor
    framework::FloatParam cutoff_mod;       // "frcv", octaves
    framework::FloatParam resonance_mod;    // "recv"
    framework::FloatParam filter_type_mod;  // "kicv"
    framework::FloatParam drive_mod;        // "drcv", dB
    framework::FloatParam gain_mod;         // "gacv", dB
    framework::FloatParam mix;              // "mix", 0..1
    framework::EnumParam<ParamChannel> channel;        // "ch"
    framework::EnumParam<ParamDistortion> distortion;  // "di"
    framework::EnumParam<ParamQuality> quality;        // "xsmpl"
    framework::EnumParam<ParamModulator> mod_type;     // "moty"
    framework::FloatParam mod_amount;       // "moam", gain factor
    framework::FloatParam mod_freq;         // "mofr", Hz
    framework::IntParam mod_sync;           // "mofrsy", sixteenths; 0 = free running
    framework::FloatParam mod_attack;       // "moatk", ms
    framework::FloatParam mod_release;      // "morel", ms
    framework::BoolParam safety;            // "safety"
};

}  // namespace pemrix
