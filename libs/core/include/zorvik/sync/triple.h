#pragma once
// Lock-free triple buffer: one writer thread publishes whole records, one
// reader thread takes the newest. Each side owns a slot the other cannot
// reach; publishing or taking the newest record is one compare-and-swap, so
// neither side waits for the other.
//
// State byte (sequentially consistent read-modify-writes only):
//   bits 0-1  ready slot: the newest published one, or the one the reader handed back
//   bits 2-3  reader's slot; 3 while a read is in progress
//   bits 4-5  writer's slot; 3 while a write is in progress
//   bit 6     fresh: set on publish, cleared when the reader takes the ready slot
//   bit 7     always 0
// Outside an operation the three slot fields are 0, 1 and 2 in some order.
#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "zorvik_simd/f32x4.h"

namespace zorvik::sync {

template <class T>
class Triple;

// Access to one slot while an operation is in progress. The writer's guard
// (TripleWriter) has exclusive access and publishes the slot when dropped; the
// reader's guard (TripleReader) sees the newest published record and ends the
// read when dropped.
template <class T, bool kWrite>
class TripleGuard {
    using Value = std::conditional_t<kWrite, T, const T>;

public:
    TripleGuard(const TripleGuard&) = delete;
    TripleGuard& operator=(const TripleGuard&) = delete;
    ~TripleGuard() {
        if constexpr (kWrite)
            triple_->end_write(slot_);
        else
            triple_->end_read(slot_);
    }

    Value& operator*() const { return triple_->slots_[slot_].value; }
    Value* operator->() const { return &triple_->slots_[slot_].value; }
    uint8_t slot() const { return slot_; }

private:
    friend class Triple<T>;
    TripleGuard(Triple<T>* triple, uint8_t slot) : triple_(triple), slot_(slot) {}

    Triple<T>* triple_;
    uint8_t slot_;
};

template <class T>
using TripleWriter = TripleGuard<T, true>;
template <class T>
using TripleReader = TripleGuard<T, false>;

template <class T>
class Triple {
public:
    // Ready slot 2, reader slot 1, writer slot 0, not fresh.
    static constexpr uint8_t kInitialState = 6;

    // Builds slot 0, 1 and 2 by calling f three times, in that order.
    template <class F>
    static Triple from_fn(F&& f) {
        return Triple(f);
    }

    Triple(const Triple&) = delete;
    Triple& operator=(const Triple&) = delete;

    // Writer thread only.
    TripleWriter<T> write() { return TripleWriter<T>(this, begin_write()); }
    // Reader thread only.
    TripleReader<T> read() { return TripleReader<T>(this, begin_read()); }

    uint8_t state() const { return state_.load(); }

private:
    friend class TripleGuard<T, true>;
    friend class TripleGuard<T, false>;

    // Slots on cache lines of their own, so the two threads never share one.
    struct alignas(128) Slot {
        T value;
    };

    template <class F>
    explicit Triple(F& f) : slots_{Slot{f()}, Slot{f()}, Slot{f()}} {}

    static constexpr uint8_t kReady = 0x03;
    static constexpr uint8_t kReader = 0x0c;
    static constexpr uint8_t kWriter = 0x30;
    static constexpr uint8_t kFresh = 0x40;

    // Claims a field by setting it to 3. If it already was 3 (two writers or
    // two readers overlapping, which the protocol forbids) the OR changed
    // nothing: wait until it clears and claim again.
    uint8_t claim(uint8_t field) {
        for (;;) {
            const uint8_t s = state_.fetch_or(field);
            if ((s & field) != field) return s;
            while ((state_.load() & field) == field) zorvik_simd::pause();
        }
    }

    template <class Next>
    uint8_t update(Next next) {
        uint8_t s = state_.load();
        while (!state_.compare_exchange_weak(s, next(s))) {
        }
        return s;
    }

    uint8_t begin_write() { return (claim(kWriter) >> 4) & 3; }

    // The written slot becomes ready, the previous ready slot the writer's
    // next one; the reader's field is kept, even mid-read.
    void end_write(uint8_t w) {
        update([w](uint8_t s) { return uint8_t((s & (0x80 | kReader)) | ((s & kReady) << 4) | w | kFresh); });
    }

    uint8_t begin_read() {
        const uint8_t s = claim(kReader);
        const uint8_t r = (s >> 2) & 3;
        if ((s & kFresh) == 0) return r;  // nothing new: the same record again
        // Hand the old slot back as ready and take the one that was ready.
        const uint8_t t = update([r](uint8_t t) { return uint8_t((t & (0x80 | kWriter | kReader)) | r); });
        return t & kReady;
    }

    void end_read(uint8_t slot) {
        update([slot](uint8_t t) { return uint8_t((t & ~kReader) | (slot << 2)); });
    }

    std::atomic<uint8_t> state_{kInitialState};
    std::array<Slot, 3> slots_;
};

}  // namespace zorvik::sync
