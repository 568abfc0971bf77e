#pragma once
// Planar blocks of channels by samples (one contiguous run per channel) and
// their borrowed views.
#include <cstddef>
#include <span>
#include <type_traits>

#include "zorvik/fatal.h"
#include "zorvik_dsp/aligned.h"

namespace zorvik_dsp {

// A view of `channels` runs of `samples` elements, `stride` elements apart.
// E is T for a writable view and const T for a read-only one. Never owns storage.
template <class E>
class BlockView {
    using T = std::remove_const_t<E>;

public:
    BlockView(E* data, std::size_t samples, std::size_t stride, std::size_t channels)
        : data_(data), samples_(samples), stride_(stride), channels_(channels) {}

    // A writable view reads as a read-only one.
    operator BlockView<const T>() const { return {data_, samples_, stride_, channels_}; }

    std::size_t channels() const { return channels_; }
    std::size_t samples() const { return samples_; }

    std::span<const T> get_channel(std::size_t c) const { return channel(c); }
    std::span<T> get_channel_mut(std::size_t c) const
        requires(!std::is_const_v<E>)
    {
        return channel(c);
    }

    // The same channels, cut to their first n samples.
    BlockView range_samples(std::size_t n) const {
        if (n > samples_) zorvik::fatal("assertion failed: range.end <= self.length");
        return {data_, n, stride_, channels_};
    }

    // The first n channels.
    BlockView range_channels(std::size_t n) const {
        if (n > channels_) zorvik::fatal("assertion failed: range.end <= self.channels");
        return {data_, samples_, stride_, n};
    }

private:
    std::span<E> channel(std::size_t c) const {
        if (c >= channels_) zorvik::fatal("channel index out of bounds");
        return {data_ + c * stride_, samples_};
    }

    E* data_;
    std::size_t samples_;
    std::size_t stride_;
    std::size_t channels_;
};

template <class T>
using BlockBufferRef = BlockView<const T>;
template <class T>
using BlockBufferMut = BlockView<T>;

// Owns channels × samples elements, channel-major: (c, s) at c·samples + s.
template <class T>
class BlockBuffer {
public:
    // Zero-filled.
    BlockBuffer(std::size_t samples, std::size_t channels)
        : data_(samples * channels), samples_(samples), channels_(channels) {}

    // Element (c, s) = f(c, s).
    template <class F>
    static BlockBuffer from_fn(std::size_t samples, std::size_t channels, F&& f) {
        BlockBuffer b(samples, channels);
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t s = 0; s < samples; ++s) b.data_[c * samples + s] = f(c, s);
        return b;
    }

    std::size_t len() const { return data_.size(); }
    std::size_t samples() const { return samples_; }
    std::size_t channels() const { return channels_; }

    BlockBufferRef<T> as_ref() const { return {data_.data(), samples_, samples_, channels_}; }
    BlockBufferMut<T> as_mut() { return {data_.data(), samples_, samples_, channels_}; }

private:
    AlignedArray<T> data_;
    std::size_t samples_;
    std::size_t channels_;
};

}  // namespace zorvik_dsp
