#include "zorvik/gui/engine.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zorvik::gui {
namespace {

// A pixel delta becomes one wheel step per axis: beyond one pixel either way
// counts as a step in that direction, anything smaller (or NaN) as none, so
// both directions need the same movement.
float pixel_step(float delta) {
    if (delta > 1.0f) return 1.0f;
    if (delta < -1.0f) return -1.0f;
    return 0.0f;
}

std::optional<Action> button_action(MouseButton b) {
    switch (b) {
        case MouseButton::Left: return Action::MouseLeft;
        case MouseButton::Middle: return Action::MouseMiddle;
        case MouseButton::Right: return Action::MouseRight;
        case MouseButton::Back: return Action::MouseBack;
        case MouseButton::Forward: return Action::MouseForward;
        case MouseButton::Other: break;
    }
    return std::nullopt;
}

std::optional<Action> key_action(Key k) {
    switch (k) {
        case Key::Alt: return Action::Alt;
        case Key::Control: return Action::Control;
        case Key::Meta: return Action::Meta;
        case Key::Shift: return Action::Shift;
        case Key::Other: break;
    }
    return std::nullopt;
}

}  // namespace

float window_axis(float v) {
    const float f = std::floor(v);
    return f >= 1.0f ? std::fmin(f, window_side_max) : 1.0f;
}

float clamp_user_scale(float v) {
    if (!std::isfinite(v)) return 1.0f;
    return std::clamp(v, user_scale_min, user_scale_max);
}

Engine::Engine(std::shared_ptr<framework::HostEditContext> context, EditorState editor_state)
    : gui_context(std::move(context)), state(std::move(editor_state)) {
    // Room for every parameter of a plug-in, so frames do not allocate.
    edits.reserve(64);
    const auto [w, h] = state.size();
    window_size = {w, h};
    requested_size = {w, h};
}

Engine::~Engine() {
    if (!gui_context) return;
    for (const Edit& e : edits) gui_context->end_set_parameter(*e.param);
}

EventStatus Engine::do_event(const Event& event) {
    const auto take_modifiers = [this](Modifiers m) {
        input.remove(modifier_actions).insert(Actions::from_bits(m.bits() & modifier_actions.bits()));
    };
    return std::visit(
        [&](const auto& e) -> EventStatus {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::CursorMoved>) {
                take_modifiers(e.modifiers);
                mouse = {e.x, e.y};
                input.insert(Action::Hover | Action::MouseMove);
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::ButtonPressed>) {
                take_modifiers(e.modifiers);
                const auto action = button_action(e.button);
                if (!action) return EventStatus::Ignored;
                take_position(e.position);
                // Only a second press of the same button, near the first, completes a double click.
                const float reach = double_click_distance * host_scale;
                const bool near = !e.position || !last_press || !last_press->position ||
                                  (std::fabs(e.position->x - last_press->position->x) <= reach &&
                                   std::fabs(e.position->y - last_press->position->y) <= reach);
                const bool completes = last_press && last_press->button == e.button && e.time >= last_press->time &&
                                       e.time - last_press->time < double_click_time && near;
                if (completes) {
                    last_press.reset();
                } else {
                    last_press = Press{e.button, e.time, e.position};
                }
                button_change(*action, true, completes);
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::ButtonReleased>) {
                take_modifiers(e.modifiers);
                const auto action = button_action(e.button);
                if (!action) return EventStatus::Ignored;
                take_position(e.position);
                button_change(*action, false, false);
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::Wheel>) {
                take_modifiers(e.modifiers);
                take_position(e.position);
                if (e.unit == event::Wheel::Unit::Lines) {
                    scroll.x += e.x;
                    scroll.y += e.y;
                } else {
                    scroll.x += pixel_step(e.x);
                    scroll.y += pixel_step(e.y);
                }
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::CursorEntered>) {
                // The end of a grab brings the pointer back where it was; an
                // entry under a grab starting is no news of the pointer.
                if (e.mode == event::Crossing::Grab || !e.position) return EventStatus::Ignored;
                take_position(e.position);
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::CursorLeft>) {
                // A grab (a window manager's click-to-focus, a host's own) leaves
                // the pointer where it is; the press that follows must still land.
                if (e.mode != event::Crossing::Normal) return EventStatus::Handled;
                input.remove(Action::Hover);
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::FilesHovered>) {
                take_modifiers(e.modifiers);
                input.insert(Action::FileHover);
                return EventStatus::AcceptDropLink;
            } else if constexpr (std::is_same_v<E, event::FilesLeft>) {
                input.remove(Action::FileHover);
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::FilesDropped>) {
                take_modifiers(e.modifiers);
                input.remove(Action::FileHover);
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::KeyChanged>) {
                // The host keeps the keyboard: only modifier state is taken.
                take_modifiers(e.modifiers);
                if (const auto action = key_action(e.key)) input.set(*action, e.down);
                return EventStatus::Ignored;
            } else if constexpr (std::is_same_v<E, event::Resized>) {
#ifdef __APPLE__
                // Window units are points; the backing scale turns them into pixels.
                window_scale = e.scale;
#else
                // The window system's scale reaches the frame through the shared
                // state, unless the host has given its own.
                state.offer_window_scale(e.scale);
#endif
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::FocusChanged>) {
                input.set(Action::Focus, e.focused);
                return EventStatus::Handled;
            } else {
                static_assert(std::is_same_v<E, event::WillClose>);
                return EventStatus::Ignored;
            }
        },
        event);
}

void Engine::take_position(const std::optional<event::Point>& at) {
    if (!at) return;
    mouse = {at->x, at->y};
    const bool inside = at->x >= 0.0f && at->y >= 0.0f && at->x < window_size.x && at->y < window_size.y;
    input.set(Action::Hover, inside);
}

void Engine::apply_button(Action button, bool down, bool double_click) {
    input.set(button, down);
    if (double_click) input.insert(Action::DoubleClick);
    changed_buttons.insert(button);
}

// Input is sampled once per frame: a second change of a button before a frame
// has seen the first waits for the following frame, so a press and its
// release between two frames make one click, and a release and a new press
// of a held button are both seen.
void Engine::button_change(Action button, bool down, bool double_click) {
    // A press of a button already down (or a release of one up) changes
    // nothing a frame could miss; only its double click counts.
    bool waiting = changed_buttons.any_of(button) && input.any_of(button) != down;
    for (size_t i = 0; i < deferred_count && !waiting; ++i) waiting = deferred[i].button == button;
    if (!waiting) {
        apply_button(button, down, double_click);
        return;
    }
    if (deferred_count < deferred_max) {
        deferred[deferred_count++] = {button, down, double_click};
        return;
    }
    // Too many to replay: this button's waiting changes are dropped and its
    // state taken at once, so it never ends up other than it is.
    size_t kept = 0;
    for (size_t i = 0; i < deferred_count; ++i)
        if (deferred[i].button != button) deferred[kept++] = deferred[i];
    deferred_count = kept;
    apply_button(button, down, double_click);
}

void Engine::end_frame() {
    user_scale = user_scale_pending;
    mouse_prev = mouse;
    input_prev = input;
    input.remove(Action::MouseMove | Action::DoubleClick);
    scroll = {};
    cursor_requested = cursor::arrow;
    ++frames_ended;

    // The next frame sees the first waiting change of each button.
    changed_buttons = {};
    size_t waiting = 0;
    for (size_t i = 0; i < deferred_count; ++i) {
        const Deferred d = deferred[i];
        if (changed_buttons.any_of(d.button))
            deferred[waiting++] = d;
        else
            apply_button(d.button, d.down, d.double_click);
    }
    deferred_count = waiting;

    size_t kept = 0;
    for (size_t i = 0; i < edits.size(); ++i) {
        Edit e = edits[i];
        if (e.frames_left > 0) {
            --e.frames_left;
            edits[kept++] = e;
        } else if (gui_context) {
            gui_context->end_set_parameter(*e.param);
        }
    }
    edits.resize(kept);
}

void Engine::edit(const framework::Param& param, float normalized) {
    if (!std::isfinite(normalized)) return;
    const auto it = std::find_if(edits.begin(), edits.end(), [&](const Edit& e) { return e.param == &param; });
    if (it != edits.end()) {
        if (std::fabs(it->value - normalized) > gesture_epsilon) {
            if (gui_context) gui_context->set_parameter_normalized(param, normalized);
            it->value = normalized;
        }
        it->frames_left = gesture_frames;
        return;
    }
    if (gui_context) {
        gui_context->begin_set_parameter(param);
        gui_context->set_parameter_normalized(param, normalized);
    }
    edits.push_back({&param, gesture_frames, normalized});
}

std::optional<float> Engine::edited_value(const framework::Param& param) const {
    for (const Edit& e : edits)
        if (e.param == &param) return e.value;
    return std::nullopt;
}

Vec2 Engine::target_window_size() const {
    const float k = user_scale_pending * host_scale;
    return {window_axis(requested_size.x * k), window_axis(requested_size.y * k)};
}

}  // namespace zorvik::gui
