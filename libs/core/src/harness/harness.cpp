#include "zorvik/harness/harness.h"

#include <atomic>

#include "zorvik/fatal.h"
#include "zorvik/harness/crash.h"

namespace zorvik::harness {
namespace {

std::once_flag g_once;
// Never freed: it lives as long as the library stays loaded.
std::atomic<Shared*> SHARED{nullptr};

Shared& shared() {
    Shared* state = SHARED.load(std::memory_order_acquire);
    if (state == nullptr) fatal("harness is not initialized");
    return *state;
}

}  // namespace

void __init_harness(std::string name, std::string version) {
    std::call_once(g_once, [&] {
        auto* state = new Shared;
        state->version = version;
        // No newer version is known until a version source reports one.
        state->newest = std::make_shared<const std::string>(version);
        crash::register_crash_handler(std::move(name), std::move(version));
        SHARED.store(state, std::memory_order_release);
    });
}

std::shared_ptr<const std::string> update_available() {
    Shared& state = shared();
    const std::lock_guard lock(state.newest_mutex);
    if (*state.newest == state.version) return nullptr;
    return state.newest;
}

void set_newest_version(std::string version) {
    Shared& state = shared();
    auto next = std::make_shared<const std::string>(std::move(version));
    const std::lock_guard lock(state.newest_mutex);
    state.newest = std::move(next);
}

}  // namespace zorvik::harness
