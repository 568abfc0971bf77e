#pragma once
// Pieces every VST3 object of the wrapper shares: its reference count and the
// answer to queryInterface.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "framework/vst3/abi.h"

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

// Stores the interface whose identifier matches, with one more reference, or
// null and kNoInterface.
inline vst3::tresult query_interface(const vst3::TUID iid, void** obj,
                                     std::initializer_list<std::pair<const vst3::Uid*, vst3::FUnknown*>> interfaces) {
    if (!obj) return vst3::kInvalidArgument;
    for (const auto& [uid, object] : interfaces) {
        if (vst3::uid_equal(iid, *uid)) {
            object->addRef();
            *obj = object;
            return vst3::kResultOk;
        }
    }
    *obj = nullptr;
    return vst3::kNoInterface;
}

}  // namespace framework
