/*
 * Sets up the test program's private home directory and reruns the program as a child that plays a
 * single fatal-error scenario. The global `g_home` is built during static initialisation, before
 * `main`. In a child, where the scenario variable is set, it plays that scenario and never
 * returns, so a child never reaches the tests. Otherwise it creates or inherits the home and
 * points the environment at it. `run_child` then starts this same executable with that variable
 * set and its standard error sent to a file, and reports how the child ended.
 */
#include "support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

#include "zorvik/fatal.h"
#include "zorvik/harness/harness.h"

extern char** environ;

namespace zorvik::test {

const std::source_location kCrashSite = std::source_location::current();

namespace {

constexpr const char* kScenarioVariable = "ZORVIK_TEST_CHILD";

// Builds the whole line first and sends it to standard error with a single `write` call.
void marking_hook(std::string_view message, std::string_view location) {
    std::string line(kPreviousHookMark);
    line.append(message).append(" @ ").append(location).push_back('\n');
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

// The hook is installed before the harness is initialised, so it is the previous hook the harness
// sees. An unknown scenario, or one whose failure returns, exits with code 99.
[[noreturn]] void play(std::string_view scenario) {
    set_fatal_hook(&marking_hook);
    harness::__init_harness(std::string(kPluginName), std::string(kPluginVersion));
    if (scenario == "fatal") fatal(kCrashMessage, kCrashSite);
    if (scenario == "abort") std::abort();
    if (scenario == "terminate") std::terminate();
    ::_exit(99);
}

// The whole program keeps out of the real home: HOME and XDG_DATA_HOME point into
// a private directory, which children inherit.
struct PrivateHome {
    std::filesystem::path dir;
    bool owner = false;

    PrivateHome() {
        if (const char* scenario = std::getenv(kScenarioVariable)) play(scenario);
        // A child reuses its parent's home and leaves `owner` false, so only the process that
        // created the directory removes it.
        if (const char* inherited = std::getenv("ZORVIK_TEST_HOME")) {
            dir = inherited;
            return;
        }
        // `mkdtemp` replaces the XXXXXX in place, which is why it gets the string's writable
        // buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-test-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        owner = true;
        ::setenv("ZORVIK_TEST_HOME", dir.c_str(), 1);
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    // The `error_code` overload keeps a failed removal from throwing during static destruction.
    ~PrivateHome() {
        std::error_code ignored;
        if (owner) std::filesystem::remove_all(dir, ignored);
    }
};

PrivateHome g_home;

}  // namespace

// Any earlier contents are removed first. Both calls throw `filesystem_error` on failure.
std::filesystem::path fresh_dir(std::string_view name) {
    const std::filesystem::path dir = g_home.dir / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string location_text(const std::source_location& where) {
    return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" + std::to_string(where.column());
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildRun run_child(std::string_view scenario, const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // An inherited variable that `env` also names is dropped here and appended below with the
        // new value.
        const bool replaced = std::ranges::any_of(env, [&](const auto& v) { return entry.starts_with(v.first + "="); });
        if (!replaced) entries.emplace_back(entry);
    }
    entries.push_back(std::string(kScenarioVariable) + "=" + std::string(scenario));
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    // `envp` points into the strings held by `entries`, which is not changed after this point, so
    // those pointers stay valid through the spawn.
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The file is recreated on each call, so the output belongs to this child only.
    const std::filesystem::path errors = fresh_dir("child-stderr") / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ChildRun run;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A terminated child either exited or was signalled, so the other field keeps its default.
        // An aborting child gives signal 6 (SIGABRT) and `exit_code` -1.
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
        if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.error_output = read_text(errors);
    return run;
}

}  // namespace zorvik::test
