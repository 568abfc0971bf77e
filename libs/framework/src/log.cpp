/*
 * Writes levelled log lines through one process-wide sink guarded by a mutex. log_init runs its
 * setup once however often it is called: it opens the file named by PEMRIX_LOG for appending, or
 * keeps stderr, coloured only when stderr is a terminal and NO_COLOR is unset. Each log call
 * writes one line and flushes it, and calls made before log_init go to uncoloured stderr.
 */
#include "framework/log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace framework {
namespace {

struct Sink {
    std::mutex mutex;
    FILE* file = stderr;
    bool colour = false;
};

Sink& sink() {
    static Sink s;
    return s;
}

}  // namespace

void log_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        Sink& s = sink();
        const char* target = std::getenv("PEMRIX_LOG");
        // An unset or empty variable, or the word "stderr", keeps the default sink.
        if (target && *target && std::string_view(target) != "stderr") {
            if (FILE* f = std::fopen(target, "a")) {
                s.file = f;
                return;
            }
        }
        // Reached also when the named file cannot be opened, so that case falls back to stderr
        // with the usual colour rule.
        s.colour = isatty(STDERR_FILENO) && !std::getenv("NO_COLOR");
    });
}

void log(LogLevel level, std::string_view message) {
    static constexpr const char* names[] = {"ERROR", "WARN", "INFO", "DEBUG"};
    static constexpr const char* colours[] = {"\x1b[31m", "\x1b[33m", "\x1b[32m", "\x1b[36m"};
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    // The level's value indexes both tables, so it must lie in 0..3 in the order ERROR, WARN,
    // INFO, DEBUG.
    const int i = static_cast<int>(level);
    if (s.colour)
        std::fprintf(s.file, "%s%s\x1b[0m [pemrix] %.*s\n", colours[i], names[i], int(message.size()), message.data());
    else
        std::fprintf(s.file, "%s [pemrix] %.*s\n", names[i], int(message.size()), message.data());
    std::fflush(s.file);
}

}  // namespace framework
