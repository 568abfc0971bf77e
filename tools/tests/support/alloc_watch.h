#pragma once
// Counts every operator new made while a Watch is alive. Replaces the global
// allocation functions, so include it in exactly one source file of a test
// program; code loaded with dlopen takes operator new from the program too.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace alloc_watch {
inline std::atomic<bool> watching{false};
inline std::atomic<int> allocations{0};
inline std::atomic<std::size_t> largest{0};  // bytes of the largest allocation counted
// While watching, an allocation above this many bytes throws std::bad_alloc
// instead of reaching the system (a test can so refuse a runaway size).
inline std::atomic<std::size_t> refuse_above{SIZE_MAX};

// Counting starts from zero when built and stops when dropped.
struct Watch {
    Watch() {
        allocations = 0;
        largest = 0;
        watching = true;
    }
    ~Watch() { watching = false; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};
}  // namespace alloc_watch

// GCC pairs these replacements with the wrong allocator when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (alloc_watch::watching.load(std::memory_order_relaxed)) {
        alloc_watch::allocations.fetch_add(1, std::memory_order_relaxed);
        std::size_t seen = alloc_watch::largest.load(std::memory_order_relaxed);
        while (size > seen && !alloc_watch::largest.compare_exchange_weak(seen, size)) {
        }
        if (size > alloc_watch::refuse_above.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
