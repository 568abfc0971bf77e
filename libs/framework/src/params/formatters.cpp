/*
 * Turns parameter values into display text and parses text back: rounded numbers, percentages,
 * gain shown in decibels, and frequencies given in hertz, kilohertz or as a note name with an
 * optional cents detune. Each parser returns nullopt on text it cannot read. The text helpers do
 * the suffix trimming and number parsing, so a unit such as "%", "dB" or "kHz" may follow the
 * number in any letter case.
 */
#include "framework/params/formatters.h"

#include <cmath>
#include <cstdint>

#include "framework/params/text.h"

namespace framework::formatters {

std::string v2s_f32_rounded(float v, int decimals) {
    std::string s = text::fixed(v, decimals);
    // "-0.0" and the like: a value that rounds to zero shows as plain zero.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
    return s;
}

std::string v2s_f32_percentage(float v, int decimals) { return text::fixed(v * 100.0f, decimals); }

std::string v2s_f32_gain_to_db(float v, int decimals) {
    // Gains below 1e-5, which is -100 dB, show as -inf; this also keeps log10 away from zero and
    // negative input.
    if (v < 1e-5f) return "-inf";
    return v2s_f32_rounded(20.0f * std::log10(v), decimals);
}

std::optional<float> s2v_f32_percentage(std::string_view t) {
    const auto n = text::parse_f32(text::trim_end_chars(t, " %"));
    if (!n) return std::nullopt;
    return *n / 100.0f;
}

std::optional<float> s2v_f32_gain_to_db(std::string_view t) {
    // Trimming any of " dbfs" from the end cuts the "f" of "-inf" too, so "-inf dB" leaves "-in"
    // and reads as zero gain.
    const std::string_view rest = text::trim_end_chars(t, " dbfs");
    if (text::iequals(rest, "-in")) return 0.0f;
    const auto x = text::parse_f32(rest);
    if (!x) return std::nullopt;
    // At or below -100 dB the gain is zero, matching the -inf display; -6 dB gives 10^(-0.3),
    // about 0.501.
    return *x > -100.0f ? std::pow(10.0f, *x / 20.0f) : 0.0f;
}

std::optional<int64_t> note_number(std::string_view t) {
    if (t.empty()) return std::nullopt;
    static constexpr std::string_view letters = "cdefgab";
    static constexpr int semitones[] = {0, 2, 4, 5, 7, 9, 11};
    // The first character, lowercased, must be one of c to b; a following '#' adds a semitone, so
    // "B#3" gives semitone 12 and lands on C4.
    const auto letter = letters.find(text::ascii_lower(t.substr(0, 1))[0]);
    if (letter == std::string_view::npos) return std::nullopt;
    int64_t semitone = semitones[letter];
    t.remove_prefix(1);
    if (!t.empty() && t[0] == '#') {
        ++semitone;
        t.remove_prefix(1);
    }
    while (!t.empty() && t[0] == ' ') t.remove_prefix(1);
    const auto octave = text::parse_i32(t);
    if (!octave) return std::nullopt;
    // Octave -1 starts at note 0: C4 gives 12*(4+1)+0 = 60 and A4 gives 12*5+9 = 69, which
    // note_frequency maps to 440 Hz.
    return 12 * (static_cast<int64_t>(*octave) + 1) + semitone;
}

namespace {

// 440 Hz * 2^((note - 69) / 12), detuned by `cents` hundredths of a semitone.
float note_frequency(int64_t note, double cents) {
    return static_cast<float>(440.0 * std::exp2((static_cast<double>(note) - 69.0) / 12.0) * std::exp2(cents / 100.0 / 12.0));
}

}  // namespace

std::optional<float> s2v_f32_hz_then_khz(std::string_view t) {
    t = text::trim(t);
    // A comma splits a note from its detune, as in "A4, +50 cents": leading '+' and spaces go,
    // then trailing characters from ". cents", leaving "50" to read as an integer.
    if (const auto comma = t.find(','); comma != std::string_view::npos) {
        const auto note = note_number(text::trim(t.substr(0, comma)));
        std::string_view cents = t.substr(comma + 1);
        while (!cents.empty() && (cents[0] == '+' || cents[0] == ' ')) cents.remove_prefix(1);
        const auto c = text::parse_i32(text::trim_end_chars(cents, ". cents"));
        if (!note || !c) return std::nullopt;
        return note_frequency(*note, *c);
    }
    // Without a comma a note name is tried first, so "a4" gives 440 Hz; otherwise trailing h, k, z
    // and spaces are trimmed and a "khz" ending multiplies by 1000, so "1.5 kHz" gives 1500.
    if (const auto note = note_number(t)) return note_frequency(*note, 0.0);
    const auto n = text::parse_f32(text::trim_end_chars(t, " hkz"));
    if (!n) return std::nullopt;
    return text::iends_with(t, "khz") ? *n * 1000.0f : *n;
}

}  // namespace framework::formatters
