#pragma once
// The framework's logger. The sink is chosen by the environment:
// PEMRIX_LOG unset or "stderr" writes to standard error (coloured when it is a
// terminal and NO_COLOR is unset), any other value is a file path to append to.
#include <string_view>

namespace framework {

enum class LogLevel { Error, Warn, Info, Debug };

void log_init();  // idempotent; called by every entry point
void log(LogLevel level, std::string_view message);

}  // namespace framework
