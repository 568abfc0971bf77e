#pragma once
// A small plug-in linked into the wrapper tests in place of the real one: four
// parameters of the four kinds, an editor that records what it is told, and a
// process that doubles the signal so pass-through is told apart from processing.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/plugin.h"

namespace fake {

// What the fake plug-in saw, shared by all its instances (tests reset it).
struct Probe {
    std::mutex mutex;
    std::vector<std::string> ops;  // "initialize 48000 2", "reset", "deactivate", "process"
    bool with_editor = true;

    // Audio-side observations of the last process call.
    std::atomic<bool> ftz_seen{false};
    std::atomic<uint32_t> aux_channels{0};
    std::atomic<float> aux_abs_sum{-1.0f};
    std::atomic<float> gain_seen{-1.0f};
    std::atomic<int> process_calls{0};
    std::atomic<uint32_t> longest_block{0};  // the most frames one process call was given
    std::atomic<int> jumps{0};
    std::atomic<int> glides{0};

    // The tail the plug-in reports (a finite one unless a test sets another).
    std::atomic<uint32_t> tail{kTail};
    static constexpr uint32_t kTail = 4800;

    // While set, the next initialize, reset or deactivate waits until released.
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    std::condition_variable released;

    // The parameters of the newest instance.
    framework::ParameterSet* params = nullptr;
    framework::Param& param(std::string_view id) const;

    // Editor side.
    std::shared_ptr<framework::HostEditContext> context;
    std::atomic<int> windows{0};
    std::vector<bool> shown;  // each set_visible the open window was given
    std::vector<std::string> notices;  // "value gain 0.5", "all", "mod gain 0.1"
    float scale = 1.0f;

    void clear();
    void op(std::string text);
    std::vector<std::string> take_ops();
};

Probe& probe();

// Runs `busy` on a thread of its own and, once the plug-in holds it inside
// initialize, reset or deactivate (under the wrapper's lock), runs
// `meanwhile` on this thread; then lets the busy thread go and joins it.
template <class Busy, class Meanwhile>
void while_busy(Busy&& busy, Meanwhile&& meanwhile) {
    Probe& p = probe();
    p.hold = true;
    std::thread t(std::forward<Busy>(busy));
    while (!p.holding) std::this_thread::yield();
    std::forward<Meanwhile>(meanwhile)();
    {
        std::lock_guard g(p.mutex);
        p.hold = false;
    }
    p.released.notify_all();
    t.join();
}

}  // namespace fake
