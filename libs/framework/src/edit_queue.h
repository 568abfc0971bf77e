#pragma once
// Parameter edits made in the editor, on their way to the host. The editor's
// thread pushes; one host thread at a time (audio or main, as the standard
// requires) pops. Lock-free and allocation-free after construction.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace framework {

struct ParamEdit {
    enum class Kind : uint8_t { Begin, Value, End };
    Kind kind;
    uint32_t hash;
    float normalized;
};

class EditQueue {
public:
    static constexpr uint32_t kCapacity = 1024;  // a power of two

    // False when full; the edit is dropped (the parameter itself already holds the value).
    bool push(const ParamEdit& edit) {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == kCapacity) return false;
        slots_[head & (kCapacity - 1)] = edit;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    std::optional<ParamEdit> pop() {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return std::nullopt;
        ParamEdit edit = slots_[tail & (kCapacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return edit;
    }

    // The edit pop() would give next, left in place.
    std::optional<ParamEdit> peek() const {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return std::nullopt;
        return slots_[tail & (kCapacity - 1)];
    }

private:
    std::array<ParamEdit, kCapacity> slots_{};
    std::atomic<uint32_t> head_{0};
    std::atomic<uint32_t> tail_{0};
};

}  // namespace framework
