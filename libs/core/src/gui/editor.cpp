#include "zorvik/gui/editor.h"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "framework/log.h"
#include "tessaline/opengl.h"
#include "zorvik/gui/context.h"

namespace zorvik::gui {
namespace {

namespace zw = zorvik::window;

// Truncates towards zero, saturating: NaN and negative values give 0.
uint32_t to_u32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

MouseButton to_gui(zw::MouseButton b) {
    switch (b) {
        case zw::MouseButton::Left: return MouseButton::Left;
        case zw::MouseButton::Middle: return MouseButton::Middle;
        case zw::MouseButton::Right: return MouseButton::Right;
        case zw::MouseButton::Back: return MouseButton::Back;
        case zw::MouseButton::Forward: return MouseButton::Forward;
        case zw::MouseButton::Other: break;
    }
    return MouseButton::Other;
}

Key to_gui(zw::Key k) {
    switch (k) {
        case zw::Key::Alt: return Key::Alt;
        case zw::Key::Control: return Key::Control;
        case zw::Key::Meta: return Key::Meta;
        case zw::Key::Shift: return Key::Shift;
        case zw::Key::Other: break;
    }
    return Key::Other;
}

event::Crossing to_gui(zw::Crossing c) {
    switch (c) {
        case zw::Crossing::Grab: return event::Crossing::Grab;
        case zw::Crossing::Ungrab: return event::Crossing::Ungrab;
        case zw::Crossing::Normal: break;
    }
    return event::Crossing::Normal;
}

std::optional<event::Point> at(double x, double y) { return event::Point{float(x), float(y)}; }

// The window layer keeps its modifier bits in the order of the input flags.
static_assert(zw::kAlt == Actions(Action::Alt).bits() && zw::kControl == Actions(Action::Control).bits() &&
              zw::kMeta == Actions(Action::Meta).bits() && zw::kShift == Actions(Action::Shift).bits() &&
              zw::kCapsLock == Actions(Action::CapsLock).bits() && zw::kNumLock == Actions(Action::NumLock).bits() &&
              zw::kScrollLock == Actions(Action::ScrollLock).bits());
Modifiers to_gui_modifiers(zw::Modifiers m) { return Actions::from_bits(m & modifier_actions.bits()); }

zw::EventStatus to_window(EventStatus s) {
    switch (s) {
        case EventStatus::Handled: return zw::EventStatus::Handled;
        case EventStatus::AcceptDropLink: return zw::EventStatus::AcceptDrop;
        case EventStatus::Ignored: break;
    }
    return zw::EventStatus::Ignored;
}

tessaline::opengl::GlLoader loader_of(zw::Window& window) {
    return [&window](const char* name) -> const void* { return window.get_proc_address(name); };
}

// The window system's event as the Engine takes it.
Event to_gui_event(const window::Event& event, Clock::time_point now) {
    return std::visit(
        [&](const auto& e) -> Event {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, zw::MouseMoved>) {
                return event::CursorMoved{float(e.x), float(e.y), to_gui_modifiers(e.modifiers)};
            } else if constexpr (std::is_same_v<E, zw::ButtonPressed>) {
                return event::ButtonPressed{to_gui(e.button), to_gui_modifiers(e.modifiers), now, at(e.x, e.y)};
            } else if constexpr (std::is_same_v<E, zw::ButtonReleased>) {
                return event::ButtonReleased{to_gui(e.button), to_gui_modifiers(e.modifiers), at(e.x, e.y)};
            } else if constexpr (std::is_same_v<E, zw::WheelScrolled>) {
                const auto unit = e.unit == zw::WheelUnit::Lines ? event::Wheel::Unit::Lines : event::Wheel::Unit::Pixels;
                return event::Wheel{unit, float(e.dx), float(e.dy), to_gui_modifiers(e.modifiers), at(e.x, e.y)};
            } else if constexpr (std::is_same_v<E, zw::KeyChanged>) {
                return event::KeyChanged{to_gui(e.key), e.down, to_gui_modifiers(e.modifiers)};
            } else if constexpr (std::is_same_v<E, zw::CursorEntered>) {
                return event::CursorEntered{to_gui(e.mode), at(e.x, e.y)};
            } else if constexpr (std::is_same_v<E, zw::CursorLeft>) {
                return event::CursorLeft{to_gui(e.mode)};
            } else if constexpr (std::is_same_v<E, zw::Focused>) {
                return event::FocusChanged{true};
            } else if constexpr (std::is_same_v<E, zw::Unfocused>) {
                return event::FocusChanged{false};
            } else if constexpr (std::is_same_v<E, zw::Resized>) {
                return event::Resized{float(e.width), float(e.height), float(e.scale)};
            } else {
                static_assert(std::is_same_v<E, zw::WillClose>);
                return event::WillClose{};
            }
        },
        event);
}

}  // namespace

EditorImpl EditorState::open(UiBuilder builder) const {
    return EditorImpl(*this, std::make_shared<const UiBuilder>(std::move(builder)));
}

EditorImpl::EditorImpl(EditorState state, std::shared_ptr<const UiBuilder> builder)
    : state_(std::move(state)), builder_(std::move(builder)) {}

std::unique_ptr<framework::EditorHandle> EditorImpl::spawn(const framework::ParentWindow& parent,
                                                           std::shared_ptr<framework::HostEditContext> context) {
    if (parent.api != framework::ParentWindow::Api::X11) {
        framework::log(framework::LogLevel::Error, "cannot open the editor window: the parent is not an X11 window");
        return nullptr;
    }
    const auto [width, height] = state_.size();
    window::WindowOptions options;
    options.title = "zorvik";
    options.width = width;
    options.height = height;
    // Our sizes already hold the window system's scale, which the engine takes
    // as the host's (below): the window must not apply it a second time.
    options.pixel_units = true;

    auto build = [state = state_, builder = builder_,
                  context = std::move(context)](zw::Window& window) mutable -> std::unique_ptr<zw::WindowHandler> {
        // The renderer would stop the whole host on a context it cannot use;
        // refusing the window instead lets the host carry on without an editor.
        if (!window.make_current()) {
            framework::log(framework::LogLevel::Error, "Failed to access window's GL context");
            return nullptr;
        }
        const auto unusable = tessaline::opengl::OpenGl::check_context(loader_of(window));
        window.make_not_current();
        if (unusable) {
            framework::log(framework::LogLevel::Error, *unusable);
            return nullptr;
        }
        // Until the host gives a scale, the window system's is the editor's,
        // from the first frame on.
        state.offer_window_scale(float(window.scale()));
        state.set_closed_seen(false);
        state.set_open(true);
        return std::make_unique<WindowHandlerImpl>(context, state, builder);
    };
    auto window = window::open_child(parent.x11_window, options, std::move(build));
    if (!window) {
        // A window thread that gave up after building its handler closes by itself.
        state_.set_open(false);
        return nullptr;
    }
    return std::make_unique<EditorCloserImpl>(std::move(*window), state_);
}

std::pair<uint32_t, uint32_t> EditorImpl::size() const {
    if (!state_.is_open()) {
        context::MeasureCells cells;
        context::State measuring = context::Measure{&cells};
        {
            context::Scope scope(measuring);
            const FrameFn frame = (*builder_)();
            if (frame) frame();
        }
        const float k = state_.scale() * cells.scale;
        state_.set_size(window_axis(k * cells.width), window_axis(k * cells.height));
    }
    const auto [width, height] = state_.size();
    return {to_u32(width - 1.0f), to_u32(height - 1.0f)};
}

bool EditorImpl::set_scale_factor(float factor) {
    state_.set_host_scale(factor);
    return false;
}

EditorCloserImpl::~EditorCloserImpl() {
    if (state_.inner().open.exchange(false)) {
        // A window whose frames are paused answers on its next wake-up.
        window_.wake();
        // Once the window thread has entered a frame after the swap, no frame
        // is drawing and none will; a thread that has stopped delivering
        // frames is not waited for beyond the bound.
        if (!window_.wait_until([this] { return state_.closed_seen(); }, close_wait) && window_.is_open())
            framework::log(framework::LogLevel::Warn, "the editor window did not answer the close in time");
    }
    window_.close();
}

WindowHandlerImpl::WindowHandlerImpl(std::shared_ptr<framework::HostEditContext> context, EditorState state,
                                     std::shared_ptr<const UiBuilder> builder)
    : engine_(std::move(context), std::move(state)), builder_(std::move(builder)) {}

void WindowHandlerImpl::on_frame(zw::Window& window) {
    EditorState& state = engine_.state;
    if (!state.inner().open.load()) {
        state.set_closed_seen(true);
        return;
    }
    engine_.host_scale = state.scale();

    // The window size already holds the host scale (target_window_size):
    // only the window's own backing scale turns it into pixels.
    const float k = engine_.window_scale;
    const uint32_t width = to_u32(std::ceil(engine_.window_size.x * k));
    const uint32_t height = to_u32(std::ceil(engine_.window_size.y * k));
    if (!engine_.renderer) {
        // The context can be lost with the window (its parent destroyed); the
        // window then closes by itself, so the frame is skipped, not fatal.
        if (!window.make_current()) return;
        // The window's context was checked when the window was built.
        engine_.renderer = RendererPtr(new tessaline::opengl::OpenGl(loader_of(window), false),
                                       [](tessaline::opengl::OpenGl* r) { delete r; });
    }
    engine_.renderer->begin_pass(width, height);
    {
        context::State live = context::Live{&engine_, engine_.renderer.get()};
        context::Scope scope(live);
        if (!ui_frame_) ui_frame_ = (*builder_)();
        if (*ui_frame_) (*ui_frame_)();
    }
    // A frame that would draw the picture already on screen leaves it there:
    // on a software renderer drawing it again costs a whole core. It is drawn
    // anyway when the window system may have spoilt it. (A new scale needs no
    // test of its own: the quads are placed in device pixels, so their data
    // differs.)
    owed_ = owed_ || window.take_damage() || !engine_.renderer->pass_unchanged();
    if (owed_ && window.make_current()) {
        engine_.renderer->end_pass();
        window.swap_buffers();
        window.make_not_current();
        owed_ = false;
    } else {
        // A context that could not be made current leaves the frame owed.
        engine_.renderer->discard_pass();
    }

    const Vec2 target = engine_.target_window_size();
    if (target != engine_.window_size) {
        state.set_size(target.x, target.y);
        if (engine_.gui_context) engine_.gui_context->request_resize();
        engine_.window_size = target;
        window.resize(target.x, target.y);
    }
    if (engine_.cursor_requested != engine_.cursor_shown) {
        window.set_cursor(engine_.cursor_requested);
        engine_.cursor_shown = engine_.cursor_requested;
    }
    engine_.end_frame();
}

void WindowHandlerImpl::on_idle(zw::Window&) {
    // Nothing is drawing while frames are paused, so the close may go on.
    EditorState& state = engine_.state;
    if (!state.inner().open.load()) state.set_closed_seen(true);
}

window::EventStatus WindowHandlerImpl::on_event(zw::Window&, const zw::Event& event) {
    return to_window(engine_.do_event(to_gui_event(event, Clock::now())));
}

}  // namespace zorvik::gui
