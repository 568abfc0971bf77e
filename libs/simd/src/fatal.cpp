/*
 * Reports an unrecoverable failure: fatal writes the message and a newline to standard error, runs
 * the installed hook with the message and a file:line:column location, then aborts. The hook is
 * one atomic pointer that set_fatal_hook swaps and remove_fatal_hook restores only while it is
 * still the one installed.
 */
#include "zorvik/fatal.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string>

namespace zorvik {
namespace {

std::atomic<FatalHook> g_hook{nullptr};
// Per thread: failures on several threads at once each run the hook.
thread_local bool t_in_hook = false;

void write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        // An error or a zero-byte write ends the output; a short write retries the rest.
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void append_number(std::string& out, unsigned long value) {
    std::array<char, 24> buf{};
    out.append(buf.data(), std::to_chars(buf.data(), buf.data() + buf.size(), value).ptr);
}

}  // namespace

FatalHook set_fatal_hook(FatalHook hook) { return g_hook.exchange(hook, std::memory_order_acq_rel); }

bool remove_fatal_hook(FatalHook installed, FatalHook previous) {
    return g_hook.compare_exchange_strong(installed, previous, std::memory_order_acq_rel);
}

void fatal(std::string_view message, std::source_location where) {
    // Standard error first: the message survives even if the hook itself fails.
    write_all(message);
    write_all("\n");
    if (FatalHook hook = g_hook.load(std::memory_order_acquire); hook != nullptr && !t_in_hook) {
        // Set before the call and never cleared, so a fatal inside the hook skips it and aborts.
        t_in_hook = true;
        std::string location = where.file_name();
        location.push_back(':');
        append_number(location, where.line());
        location.push_back(':');
        append_number(location, where.column());
        hook(message, location);
    }
    std::abort();
}

}  // namespace zorvik
