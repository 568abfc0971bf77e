#pragma once
// Counts every operator new made while a Watch is alive, and the objects made
// with new and not yet deleted over the whole program. Replaces the global
// allocation functions, so include it in exactly one source file of a test
// program; code loaded with dlopen takes operator new from the program too.
//
// Every form is replaced (single and array, nothrow, over-aligned, sized
// delete): a program that replaced only some of them would pair one
// allocator's new with another's delete, which AddressSanitizer rightly
// reports, and would not count what went through the others.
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
// Objects made with new and not yet deleted, watched or not. (The loader's own
// bookkeeping uses malloc and is not counted.)
inline std::atomic<long> live{0};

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

namespace detail {
// nullptr when the system has no memory or the watch refuses the size.
inline void* allocate(std::size_t size, std::size_t align) noexcept {
    if (watching.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        std::size_t seen = largest.load(std::memory_order_relaxed);
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
        if (size > refuse_above.load(std::memory_order_relaxed)) return nullptr;
    }
    if (size == 0) size = 1;
    void* p = align <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(align, (size + align - 1) / align * align);
    if (p) live.fetch_add(1, std::memory_order_relaxed);
    return p;
}
inline void* allocate_or_throw(std::size_t size, std::size_t align) {
    if (void* p = allocate(size, align)) return p;
    throw std::bad_alloc();
}
inline void release(void* p) noexcept {
    if (!p) return;
    live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}
constexpr std::size_t plain = alignof(std::max_align_t);
}  // namespace detail
}  // namespace alloc_watch

// GCC pairs these replacements with the wrong allocator when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// clang-format off
void* operator new(std::size_t n) { return alloc_watch::detail::allocate_or_throw(n, alloc_watch::detail::plain); }
void* operator new[](std::size_t n) { return alloc_watch::detail::allocate_or_throw(n, alloc_watch::detail::plain); }
void* operator new(std::size_t n, std::align_val_t a) { return alloc_watch::detail::allocate_or_throw(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return alloc_watch::detail::allocate_or_throw(n, std::size_t(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return alloc_watch::detail::allocate(n, alloc_watch::detail::plain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return alloc_watch::detail::allocate(n, alloc_watch::detail::plain); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return alloc_watch::detail::allocate(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return alloc_watch::detail::allocate(n, std::size_t(a)); }
void operator delete(void* p) noexcept { alloc_watch::detail::release(p); }
void operator delete[](void* p) noexcept { alloc_watch::detail::release(p); }
void operator delete(void* p, std::size_t) noexcept { alloc_watch::detail::release(p); }
void operator delete[](void* p, std::size_t) noexcept { alloc_watch::detail::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { alloc_watch::detail::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { alloc_watch::detail::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { alloc_watch::detail::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { alloc_watch::detail::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { alloc_watch::detail::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { alloc_watch::detail::release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { alloc_watch::detail::release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { alloc_watch::detail::release(p); }
// clang-format on
