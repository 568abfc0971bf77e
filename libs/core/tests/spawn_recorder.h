#pragma once
// A stand-in for the process starter of the URL opener: records every
// argument vector handed to it, from whatever thread the opener uses.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace spawn_test {

struct Spawned {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::vector<std::string>> argvs;
};
inline Spawned spawned;

// Answers `result` as the program start's outcome.
template <bool result>
bool record(const char* const* argv) {
    std::vector<std::string> args;
    for (; *argv; ++argv) args.emplace_back(*argv);
    std::lock_guard lock(spawned.mutex);
    spawned.argvs.push_back(std::move(args));
    spawned.cv.notify_all();
    return result;
}

// Every vector recorded so far, once there are at least n (or after 30 s).
inline std::vector<std::vector<std::string>> wait_for(size_t n) {
    std::unique_lock lock(spawned.mutex);
    spawned.cv.wait_for(lock, std::chrono::seconds(30), [&] { return spawned.argvs.size() >= n; });
    return spawned.argvs;
}

}  // namespace spawn_test
