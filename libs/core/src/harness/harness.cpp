#include "zorvik/harness/harness.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "zorvik/fatal.h"
#include "zorvik/harness/crash.h"

namespace zorvik::harness {
namespace {

// Guards initialisation and release; readers load SHARED without it.
std::mutex g_init_mutex;
// Lives until the library is unloaded (__release_harness).
std::atomic<Shared*> SHARED{nullptr};

Shared& shared() {
    Shared* state = SHARED.load(std::memory_order_acquire);
    if (state == nullptr) fatal("harness is not initialized");
    return *state;
}

}  // namespace

void __init_harness(std::string name, std::string version) {
    const std::lock_guard lock(g_init_mutex);
    if (SHARED.load(std::memory_order_acquire) != nullptr) return;
    auto state = std::make_unique<Shared>();
    state->version = version;
    // No newer version is known until a version source reports one.
    state->newest = std::make_shared<const std::string>(version);
    crash::register_crash_handler(std::move(name), std::move(version));
    SHARED.store(state.release(), std::memory_order_release);
}

void __release_harness() {
    const std::lock_guard lock(g_init_mutex);
    crash::unregister_crash_handler();
    delete SHARED.exchange(nullptr, std::memory_order_acq_rel);
}

namespace {

// A host that scans plug-ins loads and unloads the library many times in one
// process; the library's static destructors run at each unload.
struct ReleaseAtUnload {
    ReleaseAtUnload() = default;
    ReleaseAtUnload(const ReleaseAtUnload&) = delete;
    ReleaseAtUnload& operator=(const ReleaseAtUnload&) = delete;
    ~ReleaseAtUnload() { __release_harness(); }
} g_release_at_unload;

}  // namespace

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
