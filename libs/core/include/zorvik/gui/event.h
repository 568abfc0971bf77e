#pragma once
// Input and window events as the window layer hands them to the editor's
// engine. Positions and sizes are in window units (the window system's logical
// units); the window layer translates its own events into these.
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

#include "zorvik/gui/action.h"

namespace zorvik::gui {

using Clock = std::chrono::steady_clock;

// Keyboard modifiers held at the time of an event; only Action::Alt through
// Action::ScrollLock are read.
using Modifiers = Actions;

// In the window system's order.
enum class MouseButton : uint8_t { Left, Middle, Right, Back, Forward, Other };

// The keys whose state the engine tracks; every other key is Other.
enum class Key : uint8_t { Alt, Control, Meta, Shift, Other };

namespace event {

// Where the pointer was at an event, in window units.
struct Point {
    float x = 0.0f, y = 0.0f;
};

// Why the pointer crossed the window's edge: Grab and Ungrab come from a
// pointer grab starting or ending (a window manager's click-to-focus wraps
// every click in them), not from the pointer moving.
enum class Crossing : uint8_t { Normal, Grab, Ungrab };

struct CursorMoved {
    float x = 0.0f, y = 0.0f;
    Modifiers modifiers;
};
// Button, wheel and entry events bring the pointer's position when the window
// system gives it: after a crossing of a grab it is the only news of where
// the pointer is.
struct ButtonPressed {
    MouseButton button = MouseButton::Left;
    Modifiers modifiers;
    Clock::time_point time;  // when the press happened
    std::optional<Point> position;
};
struct ButtonReleased {
    MouseButton button = MouseButton::Left;
    Modifiers modifiers;
    std::optional<Point> position;
};
// Positive y is the wheel turned away from the user (up), positive x to the right.
struct Wheel {
    enum class Unit : uint8_t { Lines, Pixels };
    Unit unit = Unit::Lines;
    float x = 0.0f, y = 0.0f;
    Modifiers modifiers;
    std::optional<Point> position;
};
struct CursorEntered {
    Crossing mode = Crossing::Normal;
    std::optional<Point> position;
};
struct CursorLeft {
    Crossing mode = Crossing::Normal;
};
struct FilesHovered {
    Modifiers modifiers;
};
struct FilesLeft {};
struct FilesDropped {
    Modifiers modifiers;
};
struct KeyChanged {
    Key key = Key::Other;
    bool down = false;
    Modifiers modifiers;
};
// The new logical size (unused by the engine) and the window system's scale
// factor (physical pixels per window unit).
struct Resized {
    float width = 0.0f, height = 0.0f;
    float scale = 1.0f;
};
struct FocusChanged {
    bool focused = false;
};
struct WillClose {};

}  // namespace event

using Event = std::variant<event::CursorMoved, event::ButtonPressed, event::ButtonReleased, event::Wheel,
                           event::CursorEntered, event::CursorLeft, event::FilesHovered, event::FilesLeft,
                           event::FilesDropped, event::KeyChanged, event::Resized, event::FocusChanged,
                           event::WillClose>;

enum class EventStatus : uint8_t { Handled, Ignored, AcceptDropLink };

}  // namespace zorvik::gui
