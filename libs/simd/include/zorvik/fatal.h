#pragma once
// Programming errors stop the program through one function, so the crash hook
// sees every one of them with its exact message.
#include <string_view>

namespace zorvik {

// Called with the message before the program aborts; runs on the failing thread.
using FatalHook = void (*)(std::string_view message);

// Installs the hook once per process. Returns false (and changes nothing) when a
// hook is already installed.
bool set_fatal_hook(FatalHook hook);

// Writes the message and a newline to standard error, runs the hook (if any)
// with the message, then aborts. A fatal error raised inside the hook skips
// the hook and aborts at once.
[[noreturn]] void fatal(std::string_view message);

}  // namespace zorvik
