#pragma once
// Number text helpers of the parameter model. Locale-free: every number goes
// through std::to_chars / std::from_chars.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace framework::text {

std::string_view trim(std::string_view s);  // ASCII white space on both ends
std::string ascii_lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);      // ASCII case-insensitive
bool iends_with(std::string_view s, std::string_view suffix);
// Drops every trailing character found in `chars`, compared case-insensitively.
std::string_view trim_end_chars(std::string_view s, std::string_view chars);

// A decimal number over the whole text: optional sign, digits with an optional
// point, optional exponent. NaN, infinity and numbers beyond double range are
// refused; finite numbers beyond the f32 range saturate to its largest value.
std::optional<float> parse_f32(std::string_view s);
// A decimal integer over the whole text with an optional sign; values outside
// 32 bits are refused, never wrapped.
std::optional<int32_t> parse_i32(std::string_view s);

// v with exactly `decimals` digits after the point, rounded on the exact value.
std::string fixed(float v, int decimals);
// The shortest decimal that reads back as the same f32.
std::string shortest(float v);
std::string integer(int64_t v);

}  // namespace framework::text
