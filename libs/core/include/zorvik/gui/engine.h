#pragma once
// The per-window record behind the immediate-mode context: window and mouse
// state, input flags, the requests the UI makes during a frame, and the open
// parameter gestures. Owned by the window's handler; window thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/param.h"
#include "framework/plugin.h"
#include "zorvik/gui/action.h"
#include "zorvik/gui/desktop.h"
#include "zorvik/gui/editor_state.h"
#include "zorvik/gui/event.h"

namespace tessaline::opengl {
class OpenGl;
}

namespace zorvik::gui {

struct Vec2 {
    float x = 0.0f, y = 0.0f;
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

// The renderer is created by the editor host on the first frame, which also
// supplies how to release it (with the window's GL context current).
using RendererPtr = std::unique_ptr<tessaline::opengl::OpenGl, void (*)(tessaline::opengl::OpenGl*)>;

// Cursor numbers the UI requests (the window layer maps them to shapes).
namespace cursor {
inline constexpr uint8_t arrow = 0;
inline constexpr uint8_t pointing_hand = 1;
inline constexpr uint8_t grabbing = 2;
inline constexpr uint8_t resize_vertical = 28;
inline constexpr uint8_t resize_diagonal = 29;  // lower left to upper right
}  // namespace cursor

using ClockFn = Clock::time_point (*)();

// The user zoom the editor allows; requests outside are clamped.
inline constexpr float user_scale_min = 0.5f;
inline constexpr float user_scale_max = 4.0f;
// A value that is not finite gives the neutral zoom 1.0.
float clamp_user_scale(float v);
// The longest window side, in window units: GL drivers (Mesa's software
// renderer among them) draw at most 16384 pixels per side, X11 at most 32767.
inline constexpr float window_side_max = 16384.0f;
// One axis of a window size: floor(v), from 1 to window_side_max; NaN gives 1.
float window_axis(float v);

class Engine {
public:
    // A gesture ends this many frames after its last edit.
    static constexpr uint32_t gesture_frames = 15;
    // Smallest change of a normalised value that is sent to the host.
    static constexpr float gesture_epsilon = 1e-8f;
    // Longest time from one press to the next press of the same button that makes a double click.
    static constexpr auto double_click_time = std::chrono::milliseconds(200);
    // Farthest the second press of a double click may land from the first, per
    // axis, in window units at host scale 1 (desktops use about 4 pixels):
    // two quick clicks on neighbouring widgets are two clicks.
    static constexpr float double_click_distance = 4.0f;
    // Input events waiting for a later frame, in the order they came.
    static constexpr size_t pending_max = 64;

    struct Press {
        MouseButton button;
        Clock::time_point time;
        std::optional<event::Point> position;
    };
    // An input event held back for a later frame, with whether its press
    // completed a double click (decided when it came, from its own time).
    struct Pending {
        Event event;
        bool double_click = false;
    };
    // One open gesture: frames left before it ends, and the normalised value last sent.
    struct Edit {
        const framework::Param* param;
        uint32_t frames_left;
        float value;
    };

    // window_size and requested_size start at the state's stored size.
    Engine(std::shared_ptr<framework::HostEditContext> gui_context, EditorState state);
    // Ends every gesture still open, so the host never sees one left hanging.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Folds one window event into the input state (between frames), or keeps
    // it for a later frame, behind any event already waiting, when the coming
    // frame has taken a change the event would hide (see Engine::can_apply).
    EventStatus do_event(const Event& event);

    // The end of a frame: applies the requested zoom, rolls mouse and input
    // flags into their previous-frame copies, clears the per-frame flags, the
    // scroll and the cursor request, hands the next frame the waiting events
    // it may see, then ages the gestures.
    void end_frame();

    // Gesture of one parameter: begins on the first edit, sends the value when
    // it moved by more than gesture_epsilon, restarts the countdown every time.
    // A non-finite value is ignored.
    void edit(const framework::Param& param, float normalized);
    // The normalised value last sent for an open gesture of param.
    std::optional<float> edited_value(const framework::Param& param) const;
    bool is_editing(const framework::Param& param) const { return edited_value(param).has_value(); }

    // Host scale x window scale x user zoom: UI units to physical pixels.
    float total_scale() const { return host_scale * window_scale * user_scale; }
    // Window units per UI unit, for positions and sizes alike: user zoom x host scale.
    float ui_scale() const { return user_scale * host_scale; }
    // Window size, in window units, that the requested size asks for at the
    // pending zoom: floor(requested x pending zoom x host scale) as window_axis bounds it.
    Vec2 target_window_size() const;

    std::optional<Press> last_press;  // press that did not complete a double click
    std::shared_ptr<framework::HostEditContext> gui_context;
    std::vector<Edit> edits;  // in order of first edit
    Vec2 window_size;         // window units
    Vec2 mouse_prev;
    Vec2 mouse;               // window units
    Vec2 scroll;              // wheel steps since the last frame ended
    Vec2 requested_size;      // UI units
    float host_scale = 1.0f;
    float window_scale = 1.0f;
    float user_scale = 1.0f;
    Actions input;
    Actions input_prev;
    // What the coming frame has seen since the last frame ended.
    Actions changed_buttons;  // buttons whose state changed
    bool moved = false;       // the pointer moved, entered or left
    bool wheeled = false;     // a wheel step
    // Waiting input, oldest first: a ring of pending_max entries.
    std::array<Pending, pending_max> pending{};
    size_t pending_head = 0;
    size_t pending_count = 0;
    float user_scale_pending = 1.0f;
    uint8_t cursor_shown = cursor::arrow;
    uint8_t cursor_requested = cursor::arrow;
    RendererPtr renderer{nullptr, nullptr};
    EditorState state;
    desktop::Spawn url_spawn = desktop::spawn_process;
    // The widgets' timers (click-to-step, wheel bursts) read the time here.
    ClockFn clock = &Clock::now;
    uint64_t frames_ended = 0;  // counts end_frame calls: tells widgets whether they missed a frame

private:
    bool can_apply(const Event& event) const;
    void apply(const Event& event, bool double_click);
    void enqueue(const Event& event, bool double_click);
    Pending& pending_at(size_t i) { return pending[(pending_head + i) % pending_max]; }
    void pending_erase(size_t i);
    void take_position(const std::optional<event::Point>& at);
};

}  // namespace zorvik::gui
