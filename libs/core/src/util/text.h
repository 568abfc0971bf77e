#pragma once
// Text helpers: decimal numbers, and UTF-8 checks for texts that come from the
// system (paths, names).
#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik::util {

// Appends an integer's digits (locale-free).
template <class Int>
void append_int(std::string& out, Int value, int base = 10) {
    std::array<char, 24> buf{};
    out.append(buf.data(), std::to_chars(buf.data(), buf.data() + buf.size(), value, base).ptr);
}

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when there is
// none; then `bad` is the length of the maximal invalid subpart (at least 1).
inline size_t utf8_sequence(std::string_view s, size_t i, size_t& bad) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    }
    bad = 1;
    if (length == 0) return 0;
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char c = byte(i + k);
        const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        if (c < min || c > max) return 0;
        bad = k + 1;
    }
    return length;
}

inline bool utf8_valid(std::string_view s) {
    for (size_t i = 0, bad = 0; i < s.size();) {
        const size_t n = utf8_sequence(s, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Each maximal invalid subpart becomes U+FFFD.
inline std::string utf8_lossy(std::string_view s) {
    std::string out;
    for (size_t i = 0, bad = 0; i < s.size();) {
        const size_t n = utf8_sequence(s, i, bad);
        if (n == 0) {
            out.append("\xEF\xBF\xBD");
            i += bad;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace zorvik::util
