#pragma once
// The one way this library stops on a programming error. No signal handler and
// no std::set_terminate: only failures raised here reach the hook, so a crash
// elsewhere in the host process is never taken for ours.
#include <source_location>
#include <string_view>

namespace zorvik {

// Receives the message and the source location ("file:line:column") of a
// fatal error on the failing thread, before the process aborts.
using FatalHook = void (*)(std::string_view message, std::string_view location);

// Runs the installed hook with the message and the caller's location, then aborts.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// Installs a hook and returns the one it replaces, so the new hook can chain to it.
// A null hook restores the default, which prints the failure to standard error.
FatalHook set_fatal_hook(FatalHook hook);

// The hook in place before any other: "fatal error: <message> @ <location>" on standard error.
void default_fatal_hook(std::string_view message, std::string_view location);

}  // namespace zorvik
