/*
 * Converts between UTF-8 and UTF-16 for fixed-size host text fields. copy_text_utf16 decodes UTF-8
 * by its lead byte, writes surrogate pairs above the basic plane and stops before a character
 * would leave no room for the terminator. utf16_to_utf8 reads up to a terminator or max_units and
 * encodes each code point in one to four bytes.
 */
#include "text.h"

#include <cstdint>

namespace framework {

void copy_text_utf16(char16_t* field, size_t size, std::string_view s) {
    if (size == 0) return;
    size_t n = 0;
    for (size_t i = 0; i < s.size() && n + 1 < size;) {
        const auto b = uint8_t(s[i]);
        // The high bits of the lead byte give the sequence length; a byte matching no pattern
        // gives 0, becomes U+FFFD and advances one byte.
        const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
        uint32_t cp = 0xfffd;
        // A sequence cut short by the end of the input also becomes U+FFFD.
        if (len != 0 && i + len <= s.size()) {
            cp = len == 1 ? b : len == 2 ? (b & 0x1fu) : len == 3 ? (b & 0x0fu) : (b & 0x07u);
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3fu);
        }
        i += len ? len : 1;
        if (cp >= 0x10000) {
            // A pair needs two units plus the terminator, so it is left out whole rather than
            // split.
            if (n + 2 >= size) break;
            cp -= 0x10000;
            // U+1F600 less 0x10000 is 0xF600, giving the pair 0xD83D, 0xDE00.
            field[n++] = char16_t(0xd800 + (cp >> 10));
            field[n++] = char16_t(0xdc00 + (cp & 0x3ff));
        } else {
            field[n++] = char16_t(cp);
        }
    }
    field[n] = 0;
}

std::string utf16_to_utf8(const char16_t* text, size_t max_units) {
    std::string out;
    for (size_t i = 0; i < max_units && text[i] != 0; ++i) {
        uint32_t cp = text[i];
        // A high surrogate directly followed by a low one within max_units joins into one code
        // point; any other surrogate becomes U+FFFD.
        if (cp >= 0xd800 && cp < 0xdc00 && i + 1 < max_units && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (text[i + 1] - 0xdc00u);
            ++i;
        } else if (cp >= 0xd800 && cp < 0xe000) {
            cp = 0xfffd;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xc0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += char(0xe0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        } else {
            out += char(0xf0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3f));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        }
    }
    return out;
}

}  // namespace framework
