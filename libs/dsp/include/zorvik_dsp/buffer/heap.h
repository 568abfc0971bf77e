#pragma once
// A ring of samples whose position always indexes the newest one.
#include <cstddef>
#include <span>

#include "zorvik_dsp/aligned.h"

namespace zorvik_dsp::heap {

template <class T>
class Buffer {
public:
    // capacity must be a power of two.
    explicit Buffer(std::size_t capacity);

    std::size_t capacity() const { return mask_ + 1; }
    // Index of the newest element in storage().
    std::size_t position() const { return position_; }
    std::span<const T> storage() const { return data_.span(); }

    void push(T x) {
        position_ = (position_ + 1) & mask_;
        data_[position_] = x;
    }

    // Appends a run; a run longer than the ring keeps only its last capacity()
    // elements. At most two block copies. Kept out of line so every dispatch
    // variant shares one compilation.
    void push_slice(std::span<const T> run);

    // Relative to the newest element: 0 the newest, -1 the one before it, and
    // 1 the oldest of a full ring.
    T ctap(std::ptrdiff_t offset) const { return data_[(position_ + static_cast<std::size_t>(offset)) & mask_]; }

    // Takes over another ring's position and contents; capacities must match.
    void copy_from(const Buffer& from);

    // Zeroes every element; the position stays.
    void reset();

private:
    AlignedArray<T> data_;
    std::size_t mask_;
    std::size_t position_ = 0;
};

extern template class Buffer<float>;

}  // namespace zorvik_dsp::heap
