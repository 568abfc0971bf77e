#pragma once
// The atomic reference count of the VST3 objects; each starts with one reference.
#include <atomic>
#include <cstdint>

namespace framework {

class RefCount {
public:
    uint32_t add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Drops one reference and deletes `owner` when it was the last.
    template <class T>
    uint32_t release(T* owner) {
        const uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete owner;
        return left;
    }

private:
    std::atomic<uint32_t> count_{1};
};

}  // namespace framework
