#pragma once
// The value widget: a title and a value text that the user drags, scrolls,
// clicks, double-clicks or Alt-clicks. The caller keeps one WidgetValueState
// per widget and calls draw once per frame; the handler decides what a drag or
// a wheel step means, the widget decides when they happen.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "zorvik/gui/brush.h"
#include "zorvik/gui/event.h"
#include "zorvik/gui/imp/widgets/handler.h"

namespace zorvik::gui::imp::widgets {

namespace value {

// A press that is let go sooner than this, having moved less than
// click_distance, is a click (it steps a widget that does not reset).
inline constexpr auto click_time = std::chrono::milliseconds(200);
inline constexpr float click_distance = 5.0f;  // UI units
// Wheel steps less than this apart build on each other's value.
inline constexpr auto burst_time = std::chrono::milliseconds(500);

struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Dragging {
    float start_value;  // normalised value the drag is measured from
    float value;        // value last set
    float start_x, start_y;  // mouse position the drag is measured from, UI units
    Clock::time_point pressed_at;
    friend bool operator==(const Dragging&, const Dragging&) = default;
};
struct Scrolled {
    float value;  // value last set by the wheel
    Clock::time_point at;  // time of that wheel step
    friend bool operator==(const Scrolled&, const Scrolled&) = default;
};
using State = std::variant<Idle, Dragging, Scrolled>;

}  // namespace value

enum class ValueLayout : uint32_t {
    Text = 0,    // large value text over its title; x, y is the left end of the baseline
    Framed = 1,  // the value alone in a rounded frame centred on x, y
    Row = 2,     // title and value side by side
};

struct WidgetValueArgs {
    ValueLayout layout = ValueLayout::Text;
    float x = 0.0f, y = 0.0f;
    float width = 0.0f;  // UI units
    const BrushSolid& brush;
    const ParamHandler& handler;
    bool draggable = true;   // presses may start a drag (and a reset)
    bool resettable = true;  // Alt-click or double click restores the default; else a click steps
    bool scrollable = true;  // the wheel changes the value
};

struct WidgetValueState {
    // Room for the texts of every control, so that frames do not allocate.
    static constexpr std::size_t text_capacity = 64;

    WidgetValueState();

    // One frame: tests the mouse, advances the interaction, writes values
    // through the handler, draws and requests the cursor.
    void draw(const WidgetValueArgs& args);
    // For a widget hidden in this frame, so that an interrupted drag or wheel
    // burst does not resume when it shows again.
    void release();

    std::string title_text;  // drawn this frame
    std::string value_text;
    value::State state;
    float hover = 0.0f;  // 0..1, eased every frame
};

// Whether (mx, my) is in the widget's zone (left and top edges inclusive).
bool value_zone(ValueLayout layout, float x, float y, float width, float mx, float my);

// The text layout: value text with its title below, and at hover above 0.2
// four corner arcs around the block.
void value_text_draw(const BrushSolid& brush, std::string_view value, std::string_view title, float x, float y,
                     float hover);
// The row layout: title, then the value text in bold, with smaller corner
// arcs; both shrink together where they would end past x + width - 5.
void value_tiny_draw(const BrushSolid& brush, std::string_view value, std::string_view title, float x, float y,
                     float width, float hover);

}  // namespace zorvik::gui::imp::widgets
