#pragma once
// Fixed-size text fields of the host interfaces.
#include <cstddef>
#include <string>
#include <string_view>

namespace framework {

// Copies text into a field of `size` bytes, cut to size - 1 and always terminated.
inline void copy_text(char* field, size_t size, std::string_view text) {
    if (size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    text.copy(field, n);
    field[n] = '\0';
}

// UTF-8 into a UTF-16 field of `size` units, cut to size - 1 and always terminated.
void copy_text_utf16(char16_t* field, size_t size, std::string_view utf8);
// A terminated UTF-16 text as UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(const char16_t* text, size_t max_units);

}  // namespace framework
