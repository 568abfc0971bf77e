/*
 * A power-of-two ring of samples: mask_ = capacity − 1 wraps any index with one AND, and position_
 * is the slot of the newest sample. reset clears the contents but leaves position_ where it was.
 */
#include "zorvik_dsp/buffer/heap.h"

#include <algorithm>
#include <bit>

#include "zorvik/fatal.h"

namespace zorvik_dsp::heap {

template <class T>
Buffer<T>::Buffer(std::size_t capacity) : mask_(capacity - 1) {
    if (!std::has_single_bit(capacity)) zorvik::fatal("ring capacity must be a power of two");
    data_ = AlignedArray<T>(capacity);
}

template <class T>
void Buffer<T>::push_slice(std::span<const T> run) {
    const std::size_t cap = capacity();
    if (run.size() > cap) run = run.last(cap);
    const std::size_t kept = run.size();
    // Elements go to position + 1, ... up to the end of the storage, the rest from index 0.
    const std::size_t first = std::min(cap - 1 - position_, kept);
    std::copy_n(run.data(), first, data_.data() + position_ + 1);
    std::copy_n(run.data() + first, kept - first, data_.data());
    position_ = (position_ + kept) & mask_;
}

template <class T>
void Buffer<T>::copy_from(const Buffer& from) {
    if (capacity() != from.capacity()) zorvik::fatal("assertion failed: self.capacity() == from.capacity()");
    position_ = from.position_;
    std::copy_n(from.data_.data(), capacity(), data_.data());
}

template <class T>
void Buffer<T>::reset() {
    std::fill_n(data_.data(), capacity(), T{});
}

template class Buffer<float>;

}  // namespace zorvik_dsp::heap
