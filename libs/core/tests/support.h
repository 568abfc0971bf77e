#pragma once
// Shared by the core test programs: a private home for the whole program, and
// child processes that run one fatal-error scenario of this program.
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvik::test {

// A new empty directory inside the program's private home.
std::filesystem::path fresh_dir(std::string_view name);

// Where the "fatal" scenario fails, and with what message (quotes, control
// characters and non-ASCII text exercise the escaping).
extern const std::source_location kCrashSite;
inline constexpr std::string_view kCrashMessage = "bad value \"x\"\n\tnot \xC3\xBC";
inline constexpr std::string_view kPluginName = "pemrix";
inline constexpr std::string_view kPluginVersion = "1.0.1";
// What the hook installed before the crash handler writes to standard error.
inline constexpr std::string_view kPreviousHookMark = "previous hook saw: ";

// "file:line:column" of a source location.
std::string location_text(const std::source_location& where);

struct ChildRun {
    int signal = 0;      // the signal that ended it, or 0
    int exit_code = -1;  // its exit status when it exited
    std::string error_output;
};

// Runs this test program again as a child that only plays `scenario`, with the
// given environment variables added:
//   "fatal"     - installs a marking hook, initialises the harness, fails through zorvik::fatal;
//   "abort"     - the same, but the host process aborts on its own;
//   "terminate" - the same, but an uncaught failure elsewhere ends the process.
ChildRun run_child(std::string_view scenario, const std::vector<std::pair<std::string, std::string>>& env);

std::string read_text(const std::filesystem::path& path);

}  // namespace zorvik::test
