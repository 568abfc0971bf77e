#pragma once

#include <charconv>
#include <string>

namespace tessaline {

// An integer as text in `base` (lower-case digits, no prefix), locale-free.
template <int Base = 10, class T>
std::string number_text(T value) {
  char digits[72];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value, Base).ptr);
}

}  // namespace tessaline
