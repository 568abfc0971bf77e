#pragma once
// The button widget: a hover test, eased highlight amounts, a drawing in one
// of eight kinds, and a result that tells the caller where a click is in its
// course. The caller keeps one WidgetButtonState per button and calls draw
// once per frame.
#include <cstdint>
#include <string_view>

#include "zorvik/gui/brush.h"

namespace zorvik::gui::imp::widgets {

enum class ButtonKind : uint8_t {
    OpenCircle = 0,       // circle outline opening at the top with a bar in it
    Cross = 1,            // a diagonal cross
    CircleDot = 2,        // circle outline and a filled dot; width is the radius
    LargeReadout = 3,     // the value widget's text layout
    Readout = 4,          // the value widget's row layout
    FramedLabel = 5,      // label in a tall rounded frame
    UnderlinedLabel = 6,  // label, underlined on hover
    Toggle = 7,           // label in a rounded frame that grows while lit
};

enum class WidgetButtonResult : uint8_t {
    Outside = 0,   // no press in progress, the mouse is elsewhere
    Hovered = 1,   // the mouse is over the button, nothing pressed
    Pressed = 2,   // the left button went down over the button in this frame
    Held = 3,      // a press that began on the button is still down (wherever the mouse is)
    Released = 4,  // that press ended in this frame: a click
};

struct WidgetButtonArgs {
    ButtonKind kind = ButtonKind::Toggle;
    bool active = false;  // the button is on (open circle, circle and dot, toggle)
    float x = 0.0f, y = 0.0f;
    float width = 0.0f;       // UI units; the radius of a circle and dot
    std::string_view label;   // value text of the readouts, label of the labelled kinds
    std::string_view title;   // title of the readouts
    const BrushSolid& brush;
};

struct WidgetButtonState {
    float hover = 0.0f;    // 0..1
    float lit = 0.0f;      // 0..1 (open circle, circle and dot, toggle)
    bool pressed = false;  // a left press that began here is not yet released
    // The frame in which the button was last drawn: a press is forgotten when
    // the button missed a frame, since its release may have gone unseen.
    uint64_t drawn_frame = 0;

    WidgetButtonResult draw(const WidgetButtonArgs& args);
};

// Whether (mx, my) is in the zone of the kind (rectangles include their left
// and top edges); m is half the label's measured width (underlined label).
bool button_zone(const WidgetButtonArgs& args, float m, float mx, float my);

}  // namespace zorvik::gui::imp::widgets
