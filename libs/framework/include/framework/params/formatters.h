#pragma once
// The standard value-to-text and text-to-value conversions parameters share.
// Formatters give the text without the unit suffix; parsers get the text
// trimmed and give a plain value, or nothing when the text is refused.
#include <optional>
#include <string>
#include <string_view>

namespace framework::formatters {

// v with `decimals` decimals; a value that rounds to zero prints as zero
// without a minus sign.
std::string v2s_f32_rounded(float v, int decimals);
// v * 100 with `decimals` decimals (no zero rule: -0.004 gives "-0").
std::string v2s_f32_percentage(float v, int decimals);
// "-inf" below 1e-5, else 20 * log10(v) as the rounded formatter gives it.
std::string v2s_f32_gain_to_db(float v, int decimals);

// Trailing spaces and '%' dropped, the rest a number n; gives n / 100.
std::optional<float> s2v_f32_percentage(std::string_view text);
// Trailing spaces and the letters d, b, f, s dropped; "-in" (what is left of
// "-inf") is silence; else x dB gives 10^(x / 20), and 0 at or below -100 dB.
std::optional<float> s2v_f32_gain_to_db(std::string_view text);
// A frequency: a note name with an optional cents offset after a comma
// ("A4", "C#3, +25 cents"), or a number in Hz, multiplied by 1000 when the
// text ends in "khz".
std::optional<float> s2v_f32_hz_then_khz(std::string_view text);

// The MIDI note number of a note name such as "A4", "c#-1" or "G 3".
std::optional<int64_t> note_number(std::string_view text);

}  // namespace framework::formatters
