#pragma once

#include <string_view>

namespace tessaline {

// The one exit for programming errors of the renderer: writes the message to
// standard error and aborts. Kept in one place so the product can route it to
// its crash hook.
[[noreturn]] void fatal(std::string_view message);

}  // namespace tessaline
