#pragma once

#include <string>
#include <string_view>

namespace tessaline::testing {

// A death-test pattern that matches `message` literally.
inline std::string literally(std::string_view message) {
  std::string pattern;
  for (char c : message) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace tessaline::testing
