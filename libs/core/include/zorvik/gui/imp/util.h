#pragma once
// Small numeric and text helpers of the toolkit.
#include <array>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zorvik::gui::imp::util {

// The nearest whole multiple of `step` to value - offset (halves away from
// zero), plus offset; a step below 1e-7 leaves the value unchanged.
inline float snap_to_grid(float value, float offset, float step) {
    if (step < 1e-7f) return value;
    return std::round((value - offset) / step) * step + offset;
}

// The nearest integer, halves away from zero, saturated to 32 bits; NaN gives 0.
inline int32_t nearest_i32(float x) {
    if (std::isnan(x)) return 0;
    const float r = std::round(x);
    if (r >= 2147483648.0f) return INT32_MAX;
    if (r <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Lower-cases ASCII A to Z in place; every other byte stays.
inline void lower_ascii(std::span<char> text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// A short text built on the stack (value texts of controls), cut at its capacity.
class ShortText {
public:
    static constexpr size_t capacity = 47;

    ShortText() = default;
    ShortText& append(std::string_view s) {
        for (char c : s) {
            if (len_ == capacity) break;
            buf_[len_++] = c;
        }
        return *this;
    }
    ShortText& append(int32_t v) {
        std::array<char, 12> digits;
        const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), v);
        return append(std::string_view(digits.data(), static_cast<size_t>(r.ptr - digits.data())));
    }
    std::string_view view() const { return {buf_.data(), len_}; }
    operator std::string_view() const { return view(); }

private:
    std::array<char, capacity> buf_{};
    size_t len_ = 0;
};

// A non-owning reference to a callable, cheap to pass by value. The callable
// must outlive the reference (pass it only down the call stack).
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
    FunctionRef(F&& f)  // NOLINT: implicit by design
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, Args... args) -> R {
              return std::invoke(*static_cast<std::remove_reference_t<F>*>(o), std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

}  // namespace zorvik::gui::imp::util
