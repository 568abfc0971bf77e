#pragma once
// Input flags of the editor window. A set of them is a 32-bit mask whose bit n
// is the flag with value n; the current and the previous frame each keep one.
#include <cstdint>

namespace zorvik::gui {

enum class Action : uint8_t {
    Alt = 0,
    Control = 1,
    Meta = 2,
    Shift = 3,
    CapsLock = 4,
    NumLock = 5,
    ScrollLock = 6,
    Hover = 7,
    Focus = 8,
    FileHover = 9,
    MouseLeft = 10,
    MouseRight = 11,
    MouseMiddle = 12,
    MouseBack = 13,
    MouseForward = 14,
    MouseMove = 15,
    DoubleClick = 16,
};

inline constexpr uint32_t action_count = 17;

class Actions {
public:
    constexpr Actions() = default;
    constexpr Actions(Action a) : bits_(uint32_t{1} << static_cast<uint32_t>(a)) {}
    static constexpr Actions from_bits(uint32_t bits) {
        Actions s;
        s.bits_ = bits & all_bits;
        return s;
    }

    constexpr uint32_t bits() const { return bits_; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool any_of(Actions other) const { return (bits_ & other.bits_) != 0; }
    constexpr bool none_of(Actions other) const { return (bits_ & other.bits_) == 0; }

    constexpr Actions& insert(Actions other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr Actions& remove(Actions other) {
        bits_ &= ~other.bits_;
        return *this;
    }
    constexpr Actions& set(Actions other, bool on) { return on ? insert(other) : remove(other); }

    friend constexpr Actions operator|(Actions a, Actions b) { return from_bits(a.bits_ | b.bits_); }
    friend constexpr bool operator==(Actions, Actions) = default;

private:
    static constexpr uint32_t all_bits = (uint32_t{1} << action_count) - 1;
    uint32_t bits_ = 0;
};

constexpr Actions operator|(Action a, Action b) { return Actions(a) | Actions(b); }

// The keyboard modifier flags (Alt .. ScrollLock) that every input event carries.
inline constexpr Actions modifier_actions = Actions::from_bits(0x7f);

}  // namespace zorvik::gui
