#pragma once

#include <string_view>

namespace tessaline {

// The one exit for programming errors of the renderer: the vendor library's
// fatal stop (message to standard error, crash hook, abort).
[[noreturn]] void fatal(std::string_view message);

}  // namespace tessaline
