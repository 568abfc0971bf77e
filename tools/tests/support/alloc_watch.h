#pragma once
// Counts every operator new made while a Watch is alive. Replaces the global
// allocation functions, so include it in exactly one source file of a test
// program; code loaded with dlopen takes operator new from the program too.
#include <atomic>
#include <cstdlib>
#include <new>

namespace alloc_watch {
inline std::atomic<bool> watching{false};
inline std::atomic<int> allocations{0};

// Counting starts from zero when built and stops when dropped.
struct Watch {
    Watch() {
        allocations = 0;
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
    if (alloc_watch::watching.load(std::memory_order_relaxed))
        alloc_watch::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
