#pragma once
// Small helpers for tests that watch this process from outside: counting
// threads and descriptors, and waiting on a condition with a bound.
#include <dirent.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace testsupport {

// Entries of a /proc folder, such as the descriptors of /proc/self/fd.
inline size_t entries(const char* dir) {
    size_t n = 0;
    if (DIR* d = opendir(dir)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Threads of this process. ThreadSanitizer starts a thread of its own at the
// program's first thread creation; one thread started and joined before the
// first count makes it part of every count.
inline size_t threads() {
    static const bool warm = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warm;
    return entries("/proc/self/task");
}

// Polls pred until it holds (true) or limit has passed (false).
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testsupport
