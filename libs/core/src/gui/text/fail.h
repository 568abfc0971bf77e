#pragma once
#include <string_view>

namespace zorvik::gui::text {

// Stops the program on a programming error (broken embedded data): writes the
// message and aborts.
[[noreturn]] void fail(std::string_view message);

}  // namespace zorvik::gui::text
