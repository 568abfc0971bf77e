#pragma once
// Hands web addresses to the desktop's default handler.
#include <string_view>

namespace zorvik::gui::desktop {

// Starts argv[0] (looked up on PATH) with the null-terminated argument vector
// argv, without a shell. Answers whether the program started.
using Spawn = bool (*)(const char* const* argv);

// posix_spawnp, then waits for the child so that it never lingers as a zombie
// (the desktop opener hands the address on and returns at once).
bool spawn_process(const char* const* argv);

// An http or https address (scheme in any case) with something after "//" and
// no control characters.
bool is_web_url(std::string_view url);

// Refuses anything but a web address (answers false, starts nothing). Else
// copies the address and runs `xdg-open <url>` through `spawn` on a detached
// thread; the caller never waits and the outcome is not reported. A thread
// that cannot be started is fatal.
bool open_url(std::string_view url, Spawn spawn = spawn_process);

}  // namespace zorvik::gui::desktop
