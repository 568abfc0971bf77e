/*
 * Builds the plug-in's parameter set. It holds the value-to-text and text-to-value converters for
 * cutoff, modulator rate, sync time and filter type, plus small helpers that pair a smoothing time
 * with a unit and formatter. The constructor gives each parameter its name, default, range and
 * those options, and param_map exposes every parameter to the host under a short id. The
 * converters live in `params` so the header can declare them and the constructor can take them by
 * name.
 */
#include "params.h"

#include <cmath>

#include "dsp/morph.h"
#include "framework/params/formatters.h"
#include "framework/params/text.h"

namespace pemrix {
namespace params {

namespace text = framework::text;

// Bands by magnitude, so a negative value formats like its positive twin: 4.5 gives "4.50 Hz", 440
// gives "440.0 Hz" and 12500 gives "12.50 kHz".
std::string v2s_f32_freq_cutoff(float v) {
    const float a = std::fabs(v);
    if (a < 10.0f) return text::fixed(v, 2) + " Hz";
    if (a < 1000.0f) return text::fixed(v, 1) + " Hz";
    return text::fixed(v / 1000.0f, 2) + " kHz";
}

// Adds a whole-hertz band below 1000: 47.3 gives "47.3 Hz", 250 gives "250 Hz" and 1500 gives
// "1.50 kHz".
std::string v2s_f32_freq_mod(float v) {
    const float a = std::fabs(v);
    if (a < 10.0f) return text::fixed(v, 2) + " Hz";
    if (a < 100.0f) return text::fixed(v, 1) + " Hz";
    if (a < 1000.0f) return text::fixed(v, 0) + " Hz";
    return text::fixed(v / 1000.0f, 2) + " kHz";
}

// Zero and every negative count read "Free", matching the free-running meaning of 0.
std::string v2s_i32_sync_time(int32_t n) {
    if (n < 1) return "Free";
    return text::integer(n) + "/16";
}

// Text is trimmed and lowercased first, so " FREE" works, and a bare number without a slash is
// refused. Integer division truncates: "3/4" gives 3*16/4 = 12 and "1/3" gives 16/3 = 5. Anything
// after a second slash is ignored, so "1/4/x" reads as 1/4.
std::optional<int32_t> s2v_i32_sync_time(std::string_view t) {
    const std::string s = text::ascii_lower(text::trim(t));
    if (s.starts_with("free")) return 0;
    const auto slash = s.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string_view rest = std::string_view(s).substr(slash + 1);
    const auto n = text::parse_i32(std::string_view(s).substr(0, slash));
    const auto d = text::parse_i32(rest.substr(0, rest.find('/')));
    if (!n || !d) return std::nullopt;
    // A zero denominator reads as free running instead of dividing by zero.
    if (*d == 0) return 0;
    // An n whose sixteenths leave 32 bits is refused like any integer text
    // that overflows, instead of wrapping to a value of the other sign; so is
    // the one quotient outside 32 bits (INT32_MIN / -1).
    const int64_t product = int64_t(*n) * 16;
    if (product < INT32_MIN || product > INT32_MAX) return std::nullopt;
    const int64_t quotient = product / *d;
    if (quotient < INT32_MIN || quotient > INT32_MAX) return std::nullopt;
    return int32_t(quotient);
}

// Uses the entry that morph::snap returns for v. Within 0.01 of that entry's anchor the entry's
// name is shown, so dragging near a position still labels it; otherwise two decimals such as
// "1.37" are shown.
std::string v2s_f32_filter_type(float v) {
    const auto& entry = morph::snap(v);
    if (std::fabs(v - entry.anchor) < 0.01f) return std::string(entry.name);
    return text::fixed(v, 2);
}

// Names are tried in table order, and the first whose lowercased form begins the text wins, so
// trailing text after a name is allowed. Text matching no name falls back to a plain number.
std::optional<float> s2v_f32_filter_type(std::string_view t) {
    const std::string s = text::ascii_lower(text::trim(t));
    for (const auto& entry : morph::snap_table)
        if (s.starts_with(text::ascii_lower(entry.name))) return entry.anchor;
    return text::parse_f32(s);
}

}  // namespace params

namespace {

using framework::FloatParam;
using framework::FloatRange;
using framework::Smoothing;
namespace fmt = framework::formatters;

// Each call makes its own closure holding `decimals`, so parameters can differ in precision.
FloatParam::ToText rounded(int decimals) {
    return [decimals](float v) { return fmt::v2s_f32_rounded(v, decimals); };
}
std::string percentage(float v) { return fmt::v2s_f32_percentage(v, 0); }
std::string gain_to_db(float v) { return fmt::v2s_f32_gain_to_db(v, 1); }

// A modulation depth in percent (Resonance Mod) or a gain in dB (Drive Mod, Gain Mod, ...).
FloatParam::Options percent_options(float ms) { return {Smoothing::linear(ms), "%", percentage, fmt::s2v_f32_percentage}; }
// Shared by drive, gain and modulator gain: the value is stored as a gain factor, shown and parsed
// in dB, and glides linearly over 10 ms.
FloatParam::Options db_gain_options() { return {Smoothing::linear(10.0f), " dB", gain_to_db, fmt::s2v_f32_gain_to_db}; }
// No text parser is given here, unlike the percent and dB helpers.
FloatParam::Options rounded_options(float ms, std::string_view unit, int decimals) {
    return {Smoothing::linear(ms), unit, rounded(decimals), nullptr};
}

// Gains of -36 dB and +36 dB, -40 dB and +40 dB, +18 dB.
constexpr float drive_min = 0.015848929f;
constexpr float drive_max = 63.095745f;
constexpr float mod_amount_max = 7.943283f;

}  // namespace

PlugParams::PlugParams()
    : cutoff("Cutoff", 1000.0f, FloatRange::skewed(2.0f, 48000.0f, framework::skew_factor(-2.5f)),
             {Smoothing::logarithmic(10.0f), "", params::v2s_f32_freq_cutoff, fmt::s2v_f32_hz_then_khz}),
      resonance("Resonance", 0.0f, FloatRange::skewed(0.0f, 1.0f, framework::skew_factor(1.15f)), percent_options(10.0f)),
      filter_type("Type", 0.0f, FloatRange::linear(0.0f, 4.0f),
                  {Smoothing::linear(10.0f), "", params::v2s_f32_filter_type, params::s2v_f32_filter_type}),
      drive("Drive", 1.0f, FloatRange::skewed(drive_min, drive_max, framework::gain_skew_factor(-36.0f, 36.0f)),
            db_gain_options()),
      gain("Gain", 1.0f, FloatRange::skewed(0.01f, 100.0f, framework::gain_skew_factor(-40.0f, 40.0f)), db_gain_options()),
      cutoff_mod("Cutoff Mod", 0.0f, FloatRange::linear(-10.0f, 10.0f), rounded_options(2.0f, " oct", 1)),
      resonance_mod("Resonance Mod", 0.0f, FloatRange::linear(-1.0f, 1.0f), percent_options(2.0f)),
      filter_type_mod("Type Mod", 0.0f, FloatRange::linear(-4.0f, 4.0f), rounded_options(10.0f, "", 2)),
      drive_mod("Drive Mod", 0.0f, FloatRange::linear(-36.0f, 36.0f), rounded_options(10.0f, " dB", 1)),
      gain_mod("Gain Mod", 0.0f, FloatRange::linear(-36.0f, 36.0f), rounded_options(10.0f, " dB", 1)),
      mix("Mix", 1.0f, FloatRange::linear(0.0f, 1.0f), percent_options(10.0f)),
      channel("Channel", ParamChannel::Stereo, {"Stereo", "Left", "Right", "Mid", "Side"}),
      distortion("Distortion Type", ParamDistortion::Clean, {"Clean", "Subtle", "Heavy", "Warm", "Fuzz", "Chew", "Fold"}),
      quality("Quality", ParamQuality::X4, {"X2", "X4", "X8", "X16"}),
      mod_type("Modulator Type", ParamModulator::AudioRate,
               {"Sine", "Triangle", "Saw", "Square", "Envelope", "EnvelopeExt", "AudioRate"}),
      // The skew is that of -18..+18 dB while the range starts at silence.
      mod_amount("Modulator Gain", 1.0f,
                 FloatRange::skewed(0.0f, mod_amount_max, framework::gain_skew_factor(-18.0f, 18.0f)), db_gain_options()),
      mod_freq("Modulator Frequency", 10.0f, FloatRange::skewed(0.0f, 20000.0f, framework::skew_factor(-2.4f)),
               {Smoothing::linear(10.0f), "", params::v2s_f32_freq_mod, fmt::s2v_f32_hz_then_khz}),
      mod_sync("Modulator Frequency (Sync)", 0, {0, 64},
               {Smoothing::linear(10.0f), "", params::v2s_i32_sync_time, params::s2v_i32_sync_time}),
      mod_attack("Modulator Attack", 10.0f, FloatRange::skewed(0.0f, 1000.0f, framework::skew_factor(-1.0f)),
                 rounded_options(10.0f, " ms", 1)),
      mod_release("Modulator Release", 100.0f, FloatRange::skewed(0.0f, 3000.0f, framework::skew_factor(-1.0f)),
                  rounded_options(10.0f, " ms", 1)),
      safety("Safety Limiter", true) {}

// Builds a new vector on each call, listing the parameters in declaration order under the ids
// noted in the header.
std::vector<framework::ParamEntry> PlugParams::param_map() const {
    // Values are atomics, so handing out settable pointers from a const set is safe.
    auto& self = const_cast<PlugParams&>(*this);
    return {
        {"fr", &self.cutoff, ""},          {"re", &self.resonance, ""},     {"ki", &self.filter_type, ""},
        {"dr", &self.drive, ""},           {"ga", &self.gain, ""},          {"frcv", &self.cutoff_mod, ""},
        {"recv", &self.resonance_mod, ""}, {"kicv", &self.filter_type_mod, ""}, {"drcv", &self.drive_mod, ""},
        {"gacv", &self.gain_mod, ""},      {"mix", &self.mix, ""},          {"ch", &self.channel, ""},
        {"di", &self.distortion, ""},      {"xsmpl", &self.quality, ""},    {"moty", &self.mod_type, ""},
        {"moam", &self.mod_amount, ""},    {"mofr", &self.mod_freq, ""},    {"mofrsy", &self.mod_sync, ""},
        {"moatk", &self.mod_attack, ""},   {"morel", &self.mod_release, ""}, {"safety", &self.safety, ""},
    };
}

}  // namespace pemrix
