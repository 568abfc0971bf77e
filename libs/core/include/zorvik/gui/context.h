#pragma once
// The immediate-mode context: every input query and request of the UI goes
// through free functions that read and write the thread's current context,
// which is either a live frame of a window (its Engine and renderer) or a size
// measurement (two cells the measuring code owns). Window thread only.
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

#include "framework/params/params.h"
#include "zorvik/gui/action.h"
#include "zorvik/gui/draw_target.h"
#include "zorvik/gui/engine.h"

namespace zorvik::gui::context {

struct Live {
    Engine* engine;
    tessaline::opengl::OpenGl* renderer;  // null until the editor host has one
};

// What a measurement collects: the user zoom and the canvas size the UI asks for.
struct MeasureCells {
    float scale = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
};
struct Measure {
    MeasureCells* cells;
};

using State = std::variant<Live, Measure>;

// Installs `state` as the thread's current context for the scope's lifetime
// and puts the previous one back afterwards. The drawing primitives reach the
// frame's renderer, scale and size through the drawing target installed here.
class Scope {
public:
    explicit Scope(State& state);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    State* previous_;
    DrawTarget target_;
    DrawTarget* previous_target_;
};

// Exclusive access to the current context for one accessor; taking it twice on
// one thread is fatal ("gui context already borrowed").
class Borrow {
public:
    Borrow();
    ~Borrow();
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    State* state() const { return state_; }  // null when none is installed

private:
    State* state_;
};

// Runs live(Live&) in a frame, measure(MeasureCells&) in a measurement and
// none() without a context, under the borrow. This is how further accessors
// (drawing) reach the context.
template <class L, class M, class N>
decltype(auto) visit(L&& live, M&& measure, N&& none) {
    Borrow borrow;
    State* s = borrow.state();
    if (!s) return none();
    if (auto* l = std::get_if<Live>(s)) return live(*l);
    return measure(*std::get<Measure>(*s).cells);
}

// Without an installed context every getter answers its measuring value and
// every request is dropped.

float scale();       // total scale, UI units to physical pixels
float user_scale();
void set_user_scale(float v);  // applied when the frame ends; clamped to 0.5..4
float mouse_x();     // UI units
float mouse_y();
float mouse_dx();    // movement since the previous frame, UI units
float mouse_dy();
float scroll_x();    // wheel steps of this frame
float scroll_y();
float width();       // window size in UI units
float height();
void set_size(float w, float h);  // canvas the UI wants, UI units
void set_cursor(uint8_t c);       // this frame only
void open_url(std::string_view url);
bool active(Actions a);    // any of a held now
bool pressed(Actions a);   // any of a held now and none of a held in the previous frame
bool released(Action a);   // not held now, held in the previous frame

// Parameter gestures. In a measurement edits are dropped and reads give the
// parameter's own value.
void edit_param(const framework::FloatParam& param, float value);
void edit_param(const framework::IntParam& param, int32_t value);
void edit_param(const framework::BoolParam& param, bool value);
void edit_param(const framework::EnumParamBase& param, int32_t index);
template <class E>
    requires std::is_enum_v<E>
void edit_param(const framework::EnumParam<E>& param, E value) {
    edit_param(static_cast<const framework::EnumParamBase&>(param), static_cast<int32_t>(value));
}
// The plain value to show: the value last sent while a gesture is open, else
// the parameter's value with the host's modulation.
float get_param(const framework::FloatParam& param);
bool is_editing(const framework::Param& param);

}  // namespace zorvik::gui::context
