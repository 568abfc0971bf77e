/*
 * Provides locale-independent text helpers for parameters: ASCII-only trimming and case folding,
 * whole-string number parsing with from_chars and formatting with to_chars. The parsers accept one
 * leading '+' and return nullopt on empty input, trailing characters or a failed conversion. The
 * formatters write into stack buffers and return the characters written.
 */
#include "framework/params/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace framework::text {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// Only A to Z are folded; every other byte, UTF-8 included, passes unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// from_chars reads no leading '+'; accept one when a number follows it.
std::string_view drop_plus(std::string_view s) {
    // A lone "+", "+-5" and "++5" keep their plus and so fail to parse.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

}  // namespace

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool iends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

std::string_view trim_end_chars(std::string_view s, std::string_view chars) {
    const std::string set = ascii_lower(chars);
    while (!s.empty() && set.find(lower(s.back())) != std::string::npos) s.remove_suffix(1);
    return s;
}

std::optional<float> parse_f32(std::string_view s) {
    s = drop_plus(s);
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole string must be consumed and finite, so "1.5x", "nan" and "inf" fail; the double is
    // then clamped into float range, so 1e39 becomes the largest float.
    if (s.empty() || ec != std::errc{} || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    constexpr double top = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -top, top));
}

std::optional<int32_t> parse_i32(std::string_view s) {
    s = drop_plus(s);
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // An integer beyond int32 makes from_chars report out of range, so it fails rather than
    // wrapping.
    if (s.empty() || ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string fixed(float v, int decimals) {
    char buf[80];
    // The precision argument gives exactly `decimals` digits after the point.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

std::string shortest(float v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string integer(int64_t v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace framework::text
