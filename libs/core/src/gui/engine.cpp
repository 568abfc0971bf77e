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
                input.insert(*action);
                // Only a second press of the same button completes a double click.
                const bool completes = last_press && last_press->button == e.button && e.time >= last_press->time &&
                                       e.time - last_press->time < double_click_time;
                if (completes) {
                    input.insert(Action::DoubleClick);
                    last_press.reset();
                } else {
                    last_press = Press{e.button, e.time};
                }
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::ButtonReleased>) {
                take_modifiers(e.modifiers);
                const auto action = button_action(e.button);
                if (!action) return EventStatus::Ignored;
                input.remove(*action);
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::Wheel>) {
                take_modifiers(e.modifiers);
                if (e.unit == event::Wheel::Unit::Lines) {
                    scroll.x += e.x;
                    scroll.y += e.y;
                } else {
                    scroll.x += pixel_step(e.x);
                    scroll.y += pixel_step(e.y);
                }
                return EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::CursorEntered>) {
                return EventStatus::Ignored;
            } else if constexpr (std::is_same_v<E, event::CursorLeft>) {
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

void Engine::end_frame() {
    user_scale = user_scale_pending;
    mouse_prev = mouse;
    input_prev = input;
    input.remove(Action::MouseMove | Action::DoubleClick);
    scroll = {};
    cursor_requested = cursor::arrow;
    ++frames_ended;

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
