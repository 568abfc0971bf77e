#pragma once
// Programming errors stop the program through one function, so the crash hook
// sees every one of them with its exact message. No signal handler and no
// std::set_terminate: only failures raised here reach the hook, so a crash
// elsewhere in the host process is never taken for ours.
#include <source_location>
#include <string_view>

namespace zorvik {

// Called with the message and the source location ("file:line:column") of the
// failure before the program aborts; runs on the failing thread.
using FatalHook = void (*)(std::string_view message, std::string_view location);

// Installs a hook and returns the one it replaces (null when there was none), so
// the new hook can hand the failure on to it.
FatalHook set_fatal_hook(FatalHook hook);

// Takes `installed` off the top of the chain, putting `previous` back, only
// while `installed` is still the hook in place; false (and nothing changed)
// when another hook has been installed since, which hands failures on to it.
bool remove_fatal_hook(FatalHook installed, FatalHook previous);

// Writes the message and a newline to standard error, runs the hook (if any)
// with the message and the caller's location, then aborts. A fatal error raised
// inside the hook on the same thread skips the hook and aborts at once.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

}  // namespace zorvik
