#include "zorvik/fatal.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string>

namespace zorvik {
namespace {

std::atomic<FatalHook> g_hook{&default_fatal_hook};

// A fatal error raised inside a hook must not run the hooks again.
thread_local bool t_in_fatal = false;

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void append_number(std::string& out, unsigned long value) {
    std::array<char, 24> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), res.ptr);
}

}  // namespace

void default_fatal_hook(std::string_view message, std::string_view location) {
    std::string line = "fatal error: ";
    line.append(message).append(" @ ").append(location).push_back('\n');
    write_all(STDERR_FILENO, line);
}

FatalHook set_fatal_hook(FatalHook hook) {
    return g_hook.exchange(hook ? hook : &default_fatal_hook, std::memory_order_acq_rel);
}

void fatal(std::string_view message, std::source_location where) {
    std::string location = where.file_name();
    location.push_back(':');
    append_number(location, where.line());
    location.push_back(':');
    append_number(location, where.column());

    if (t_in_fatal) {
        default_fatal_hook(message, location);
    } else {
        t_in_fatal = true;
        g_hook.load(std::memory_order_acquire)(message, location);
    }
    std::abort();
}

}  // namespace zorvik
