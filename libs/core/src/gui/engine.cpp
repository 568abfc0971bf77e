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

// What the window system is told of an event, which its kind alone decides.
EventStatus status_of(const Event& event) {
    return std::visit(
        [](const auto& e) -> EventStatus {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::ButtonPressed> || std::is_same_v<E, event::ButtonReleased>) {
                return button_action(e.button) ? EventStatus::Handled : EventStatus::Ignored;
            } else if constexpr (std::is_same_v<E, event::CursorEntered>) {
                return e.mode == event::Crossing::Grab || !e.position ? EventStatus::Ignored : EventStatus::Handled;
            } else if constexpr (std::is_same_v<E, event::FilesHovered>) {
                return EventStatus::AcceptDropLink;
            } else if constexpr (std::is_same_v<E, event::KeyChanged> || std::is_same_v<E, event::WillClose>) {
                // The host keeps the keyboard.
                return EventStatus::Ignored;
            } else {
                return EventStatus::Handled;
            }
        },
        event);
}

// Events that change the pointer's position or hover: a grab's crossings do not.
bool is_pointer(const Event& event) {
    if (std::holds_alternative<event::CursorMoved>(event)) return true;
    if (const auto* e = std::get_if<event::CursorEntered>(&event))
        return e->mode != event::Crossing::Grab && e->position;
    if (const auto* e = std::get_if<event::CursorLeft>(&event)) return e->mode == event::Crossing::Normal;
    return false;
}

// Events that do not touch the input a frame reads, taken at once whatever waits.
bool is_window_news(const Event& event) {
    if (std::holds_alternative<event::Resized>(event) || std::holds_alternative<event::WillClose>(event)) return true;
    if (const auto* e = std::get_if<event::CursorEntered>(&event)) return e->mode == event::Crossing::Grab || !e->position;
    if (const auto* e = std::get_if<event::CursorLeft>(&event)) return e->mode != event::Crossing::Normal;
    return false;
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
    const EventStatus status = status_of(event);
    bool double_click = false;
    if (const auto* e = std::get_if<event::ButtonPressed>(&event); e && button_action(e->button)) {
        // Decided as the press comes, from its own time and place. Only a
        // second press of the same button, near the first, completes a double click.
        const float reach = double_click_distance * host_scale;
        const bool near = !e->position || !last_press || !last_press->position ||
                          (std::fabs(e->position->x - last_press->position->x) <= reach &&
                           std::fabs(e->position->y - last_press->position->y) <= reach);
        double_click = last_press && last_press->button == e->button && e->time >= last_press->time &&
                       e->time - last_press->time < double_click_time && near;
        if (double_click)
            last_press.reset();
        else
            last_press = Press{e->button, e->time, e->position};
    }
    if (is_window_news(event) || (pending_count == 0 && can_apply(event)))
        apply(event, double_click);
    else
        enqueue(event, double_click);
    return status;
}

// Input is sampled once per frame, and a frame must not see a change hidden
// by a later one: it takes the events that came since the last frame in
// order and stops before one that would hide what it has taken.
// - The pointer may move any number of times (the frame sees where it went),
//   but not after a button change or a wheel step, which happened where the
//   pointer was.
// - A wheel step waits after a button change.
// - A press waits after a change of its button (a click shorter than a frame
//   is a press in one frame and a release in the next) or a wheel step (the
//   widget under the pointer sees the step first). After a motion it need not
//   wait: it brings its own position, where the pointer went.
// - A release waits after a change of its button, a wheel step or a motion:
//   a drag sees its last motion with the button still down.
bool Engine::can_apply(const Event& event) const {
    if (is_pointer(event)) return changed_buttons.empty() && !wheeled;
    if (std::holds_alternative<event::Wheel>(event)) return changed_buttons.empty();
    Action button{};
    bool down = false;
    if (const auto* e = std::get_if<event::ButtonPressed>(&event)) {
        const auto a = button_action(e->button);
        if (!a) return true;
        button = *a;
        down = true;
    } else if (const auto* e = std::get_if<event::ButtonReleased>(&event)) {
        const auto a = button_action(e->button);
        if (!a) return true;
        button = *a;
    } else {
        return true;
    }
    // A press of a button already down (or a release of one up) changes nothing a frame could miss.
    if (input.any_of(button) == down) return true;
    return !changed_buttons.any_of(button) && !wheeled && (down || !moved);
}

void Engine::apply(const Event& event, bool double_click) {
    const auto take_modifiers = [this](Modifiers m) {
        input.remove(modifier_actions).insert(Actions::from_bits(m.bits() & modifier_actions.bits()));
    };
    const auto take_button = [&](MouseButton b, bool down, const std::optional<event::Point>& at) {
        const auto action = button_action(b);
        if (!action) return;
        take_position(at);
        if (input.any_of(*action) != down) changed_buttons.insert(*action);
        input.set(*action, down);
        if (double_click) input.insert(Action::DoubleClick);
    };
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::CursorMoved>) {
                take_modifiers(e.modifiers);
                mouse = {e.x, e.y};
                input.insert(Action::Hover | Action::MouseMove);
                moved = true;
            } else if constexpr (std::is_same_v<E, event::ButtonPressed>) {
                take_modifiers(e.modifiers);
                take_button(e.button, true, e.position);
            } else if constexpr (std::is_same_v<E, event::ButtonReleased>) {
                take_modifiers(e.modifiers);
                take_button(e.button, false, e.position);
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
                wheeled = true;
            } else if constexpr (std::is_same_v<E, event::CursorEntered>) {
                // The end of a grab brings the pointer back where it was; an
                // entry under a grab starting is no news of the pointer.
                if (e.mode == event::Crossing::Grab || !e.position) return;
                take_position(e.position);
                moved = true;
            } else if constexpr (std::is_same_v<E, event::CursorLeft>) {
                // A grab (a window manager's click-to-focus, a host's own) leaves
                // the pointer where it is; the press that follows must still land.
                if (e.mode != event::Crossing::Normal) return;
                input.remove(Action::Hover);
                moved = true;
            } else if constexpr (std::is_same_v<E, event::FilesHovered>) {
                take_modifiers(e.modifiers);
                input.insert(Action::FileHover);
            } else if constexpr (std::is_same_v<E, event::FilesLeft>) {
                input.remove(Action::FileHover);
            } else if constexpr (std::is_same_v<E, event::FilesDropped>) {
                take_modifiers(e.modifiers);
                input.remove(Action::FileHover);
            } else if constexpr (std::is_same_v<E, event::KeyChanged>) {
                // Only modifier state is taken.
                take_modifiers(e.modifiers);
                if (const auto action = key_action(e.key)) input.set(*action, e.down);
            } else if constexpr (std::is_same_v<E, event::Resized>) {
#ifdef __APPLE__
                // Window units are points; the backing scale turns them into pixels.
                window_scale = e.scale;
#else
                // The window system's scale reaches the frame through the shared
                // state, unless the host has given its own.
                state.offer_window_scale(e.scale);
#endif
            } else if constexpr (std::is_same_v<E, event::FocusChanged>) {
                input.set(Action::Focus, e.focused);
            } else {
                static_assert(std::is_same_v<E, event::WillClose>);
            }
        },
        event);
}

// Keeps an event for a later frame. Motions in a row become one (the pointer
// went to the last), as do wheel steps in a row. A full queue makes room by
// merging its oldest motion into the next one, whose position supersedes it;
// with no two motions waiting, the oldest event is taken into the coming
// frame at once, so the queue never grows and nothing is lost.
void Engine::enqueue(const Event& event, bool double_click) {
    if (pending_count > 0) {
        Pending& last = pending_at(pending_count - 1);
        if (std::holds_alternative<event::CursorMoved>(event) && std::holds_alternative<event::CursorMoved>(last.event)) {
            last.event = event;
            return;
        }
        const auto* wheel = std::get_if<event::Wheel>(&event);
        auto* waiting = std::get_if<event::Wheel>(&last.event);
        if (wheel && waiting && wheel->unit == event::Wheel::Unit::Lines && waiting->unit == event::Wheel::Unit::Lines) {
            waiting->x += wheel->x;
            waiting->y += wheel->y;
            waiting->modifiers = wheel->modifiers;
            if (wheel->position) waiting->position = wheel->position;
            return;
        }
    }
    if (pending_count == pending_max) {
        size_t first = pending_max, second = pending_max;
        for (size_t i = 0; i < pending_count && second == pending_max; ++i) {
            if (!std::holds_alternative<event::CursorMoved>(pending_at(i).event)) continue;
            (first == pending_max ? first : second) = i;
        }
        if (second != pending_max) {
            pending_erase(first);
        } else {
            const Pending oldest = pending_at(0);
            pending_erase(0);
            apply(oldest.event, oldest.double_click);
        }
    }
    pending_at(pending_count++) = Pending{event, double_click};
}

void Engine::pending_erase(size_t i) {
    if (i == 0) {
        pending_head = (pending_head + 1) % pending_max;
    } else {
        for (size_t k = i; k + 1 < pending_count; ++k) pending_at(k) = pending_at(k + 1);
    }
    --pending_count;
}

void Engine::take_position(const std::optional<event::Point>& at) {
    if (!at) return;
    mouse = {at->x, at->y};
    const bool inside = at->x >= 0.0f && at->y >= 0.0f && at->x < window_size.x && at->y < window_size.y;
    input.set(Action::Hover, inside);
}

void Engine::end_frame() {
    user_scale = user_scale_pending;
    mouse_prev = mouse;
    input_prev = input;
    input.remove(Action::MouseMove | Action::DoubleClick);
    scroll = {};
    cursor_requested = cursor::arrow;
    ++frames_ended;

    // The next frame takes the waiting events it may see, in order.
    changed_buttons = {};
    moved = false;
    wheeled = false;
    while (pending_count > 0 && can_apply(pending_at(0).event)) {
        const Pending next = pending_at(0);
        pending_erase(0);
        apply(next.event, next.double_click);
    }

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
