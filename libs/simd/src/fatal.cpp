#include "zorvik/fatal.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace zorvik {
namespace {

std::atomic<FatalHook> g_hook{nullptr};
std::atomic<bool> g_in_hook{false};

void write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

bool set_fatal_hook(FatalHook hook) {
    FatalHook expected = nullptr;
    return g_hook.compare_exchange_strong(expected, hook);
}

void fatal(std::string_view message) {
    // Standard error first: the message survives even if the hook itself fails.
    write_all(message);
    write_all("\n");
    if (FatalHook hook = g_hook.load(); hook != nullptr && !g_in_hook.exchange(true)) hook(message);
    std::abort();
}

}  // namespace zorvik
