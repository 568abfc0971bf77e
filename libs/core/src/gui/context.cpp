/*
 * Gives GUI code per-thread access to the frame or size measurement in progress. Scope makes a
 * state current for the calling thread and installs its draw target, putting both back when it
 * ends. Every query goes through read, which asks the live engine in a frame and yields a neutral
 * value (1 for scales, 0 for positions and sizes, false for inputs) otherwise. Setters write into
 * the engine, into the measurement, or nowhere. Borrow marks the thread's state in use, so no new
 * Scope or Borrow may start until it ends.
 */
#include "zorvik/gui/context.h"

#include <cmath>

#include "zorvik/fatal.h"

namespace zorvik::gui::context {
namespace {

// Each thread has its own current state; Scope saves the previous one and restores it, so scopes
// nest.
thread_local State* current = nullptr;
// Set by Borrow; while it is set, starting a Scope or another Borrow on this thread stops the
// program.
thread_local bool borrowed = false;

// Reads from the engine in a frame, `neutral` otherwise.
template <class F>
auto read(F&& from_engine, decltype(from_engine(std::declval<Engine&>())) neutral) {
    return visit([&](Live& l) { return from_engine(*l.engine); }, [&](MeasureCells&) { return neutral; },
                 [&] { return neutral; });
}

// A value that is not finite is dropped: it has no place in any range.
void edit(const framework::Param& param, float plain) {
    if (!std::isfinite(plain)) return;
    visit([&](Live& l) { l.engine->edit(param, param.preview_normalized(plain)); }, [](MeasureCells&) {}, [] {});
}

}  // namespace

Scope::Scope(State& state) : previous_(current) {
    if (borrowed) fatal("gui context already borrowed");
    current = &state;
    // The scale and the size in UI units stay fixed for a frame: a new user
    // zoom takes effect when the frame ends.
    const auto* live = std::get_if<Live>(&state);
    // Built after current is set, so scale, width and height read the new state; outside a frame
    // the renderer is null and the sizes read 0 at scale 1.
    target_ = DrawTarget{live ? live->renderer : nullptr, scale(), width(), height()};
    previous_target_ = exchange_draw_target(&target_);
}

// Undoes the constructor in reverse order, restoring the previous draw target and then the
// previous state.
Scope::~Scope() {
    exchange_draw_target(previous_target_);
    current = previous_;
}

// Takes whatever state is current, which may be null.
Borrow::Borrow() : state_(current) {
    if (borrowed) fatal("gui context already borrowed");
    borrowed = true;
}

Borrow::~Borrow() { borrowed = false; }

float scale() { return read([](Engine& e) { return e.total_scale(); }, 1.0f); }
float user_scale() { return read([](Engine& e) { return e.user_scale; }, 1.0f); }

void set_user_scale(float v) {
    // In a frame the clamped zoom is only recorded as pending; a measurement takes it at once.
    const float z = clamp_user_scale(v);
    visit([&](Live& l) { l.engine->user_scale_pending = z; }, [&](MeasureCells& m) { m.scale = z; }, [] {});
}

// Positions and sizes come in window units and share one divisor, so the mouse
// and the canvas stay in the same UI units under any host scale.
float mouse_x() { return read([](Engine& e) { return e.mouse.x / e.ui_scale(); }, 0.0f); }
float mouse_y() { return read([](Engine& e) { return e.mouse.y / e.ui_scale(); }, 0.0f); }
// Motion since the previous frame in UI units: at ui_scale 2, a move from x 100 to x 140 reads 20.
float mouse_dx() { return read([](Engine& e) { return (e.mouse.x - e.mouse_prev.x) / e.ui_scale(); }, 0.0f); }
float mouse_dy() { return read([](Engine& e) { return (e.mouse.y - e.mouse_prev.y) / e.ui_scale(); }, 0.0f); }
// Scroll amounts are passed through without the UI-unit division.
float scroll_x() { return read([](Engine& e) { return e.scroll.x; }, 0.0f); }
float scroll_y() { return read([](Engine& e) { return e.scroll.y; }, 0.0f); }
// A window 800 wide at ui_scale 2 reads 400.
float width() { return read([](Engine& e) { return e.window_size.x / e.ui_scale(); }, 0.0f); }
float height() { return read([](Engine& e) { return e.window_size.y / e.ui_scale(); }, 0.0f); }

void set_size(float w, float h) {
    // Only a request: the engine keeps it as requested_size, a measurement records it as its
    // result.
    visit([&](Live& l) { l.engine->requested_size = {w, h}; },
          [&](MeasureCells& m) {
              m.width = w;
              m.height = h;
          },
          [] {});
}

void set_cursor(uint8_t c) {
    visit([&](Live& l) { l.engine->cursor_requested = c; }, [](MeasureCells&) {}, [] {});
}

void open_url(std::string_view url) {
    // Only a live frame opens anything, through the engine's spawn function.
    visit([&](Live& l) { desktop::open_url(url, l.engine->url_spawn); }, [](MeasureCells&) {}, [] {});
}

bool active(Actions a) { return read([&](Engine& e) { return e.input.any_of(a); }, false); }
bool pressed(Actions a) {
    // True only on the frame where any of the actions becomes active after none was; released
    // takes a single action.
    return read([&](Engine& e) { return e.input.any_of(a) && e.input_prev.none_of(a); }, false);
}
bool released(Action a) { return read([&](Engine& e) { return e.input.none_of(a) && e.input_prev.any_of(a); }, false); }

void edit_param(const framework::FloatParam& param, float value) { edit(param, value); }
// Integers, booleans and enum indices all go through the float path; a boolean edits to 1 or 0.
void edit_param(const framework::IntParam& param, int32_t value) { edit(param, static_cast<float>(value)); }
void edit_param(const framework::BoolParam& param, bool value) { edit(param, value ? 1.0f : 0.0f); }
void edit_param(const framework::EnumParamBase& param, int32_t index) { edit(param, static_cast<float>(index)); }

float get_param(const framework::FloatParam& param) {
    const float own = param.modulated_plain();
    // A value the engine holds as edited for this parameter wins, turned back by preview_plain;
    // otherwise, and outside a frame, the parameter's modulated plain value.
    return read(
        [&](Engine& e) {
            const auto sent = e.edited_value(param);
            return sent ? param.preview_plain(*sent) : own;
        },
        own);
}

bool is_editing(const framework::Param& param) {
    return read([&](Engine& e) { return e.is_editing(param); }, false);
}

}  // namespace zorvik::gui::context
