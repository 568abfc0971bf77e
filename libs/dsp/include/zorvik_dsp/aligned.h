/*
 * Holds a fixed count of trivially copyable, trivially destructible elements on a
 * kStorageAlignment-byte boundary, zeroed at construction. A unique_ptr with the Free deleter owns
 * the block, so the array is move-only; a default-constructed one has null data and size zero.
 */
#pragma once
// Zero-initialised storage on a 64-byte boundary (one cache line, the widest
// vector load), allocated once and never resized.
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace zorvik_dsp {

inline constexpr std::size_t kStorageAlignment = 64;

template <class T>
class AlignedArray {
    // Trivial destruction lets Free release the memory without running any element destructors.
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);

    struct Free {
        // Must match the aligned operator new in the constructor; plain delete would not pair with
        // it.
        void operator()(T* p) const { ::operator delete(p, std::align_val_t{kStorageAlignment}); }
    };

public:
    AlignedArray() = default;
    explicit AlignedArray(std::size_t size)
        : data_(static_cast<T*>(::operator new(size * sizeof(T), std::align_val_t{kStorageAlignment}))), size_(size) {
        // Value-construction zero-fills trivial types, so for example new AlignedArray<float>(4)
        // reads 0.0f at every index.
        std::uninitialized_value_construct_n(data_.get(), size);
    }

    std::size_t size() const { return size_; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::span<T> span() { return {data_.get(), size_}; }
    std::span<const T> span() const { return {data_.get(), size_}; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    std::unique_ptr<T[], Free> data_;
    std::size_t size_ = 0;
};

}  // namespace zorvik_dsp
