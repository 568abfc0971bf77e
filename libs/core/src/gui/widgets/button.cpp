/*
 * Draws one button each frame and reports how the mouse deals with it. button_zone gives each kind
 * its hit area. draw eases the hover and lit amounts kept in WidgetButtonState, draws the shape
 * for its kind, then runs a press cycle. The cycle returns Pressed on the frame the left button
 * goes down over the button and Held while it stays down, even off the button. It returns Released
 * when the button is let go, and Hovered or Outside otherwise.
 */
#include "zorvik/gui/imp/widgets/button.h"

#include <array>
#include <cmath>

#include "common.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/imp/widgets/value.h"
#include "zorvik/gui/polyline.h"
#include "zorvik/gui/text_draw.h"

namespace zorvik::gui::imp::widgets {
namespace {

// Half-open: the left and top edges are inside, the right and bottom edges outside.
bool in_box(float mx, float my, float left, float top, float right, float bottom) {
    return left <= mx && mx < right && top <= my && my < bottom;
}

// The label options of the underlined label, for its zone and its drawing alike.
text::TextOptions underlined_label(const WidgetButtonArgs& a) { return text_at(a.x, a.y + 2.0f, 16.0f, 2, 1); }

// How fast the amounts follow their targets, per kind.
float hover_factor(ButtonKind kind) {
    // Each factor is the share of the remaining distance covered per frame: from 0 toward 1, 0.3
    // gives 0.3 after one frame and 0.51 after two.
    switch (kind) {
        case ButtonKind::OpenCircle: return 0.3f;
        case ButtonKind::Cross: return 0.4f;
        default: return 0.7f;
    }
}

}  // namespace

// m is half the measured label width and only UnderlinedLabel uses it; CircleDot takes width as
// its radius, FramedLabel and Toggle are centred on x, and the readouts start at x.
bool button_zone(const WidgetButtonArgs& a, float m, float mx, float my) {
    const float x = a.x, y = a.y, w = a.width;
    const float distance = std::hypot(mx - x, my - y);
    switch (a.kind) {
        case ButtonKind::OpenCircle: return distance <= 20.0f;
        case ButtonKind::Cross: return distance <= 10.0f;
        case ButtonKind::CircleDot: return distance <= w;
        case ButtonKind::LargeReadout: return in_box(mx, my, x, y - 20.0f, x + w, y + 20.0f);
        case ButtonKind::Readout: return in_box(mx, my, x - 5.0f, y - 10.0f, x + w, y + 10.0f);
        case ButtonKind::FramedLabel: return in_box(mx, my, x - w / 2.0f, y - 20.0f, x + w / 2.0f, y + 20.0f);
        case ButtonKind::UnderlinedLabel: return in_box(mx, my, x - m, y - 10.0f, x + m, y + 10.0f);
        case ButtonKind::Toggle: return in_box(mx, my, x - w / 2.0f, y - 10.0f, x + w / 2.0f, y + 10.0f);
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}

WidgetButtonResult WidgetButtonState::draw(const WidgetButtonArgs& a) {
    const float x = a.x, y = a.y, w = a.width;
    const BrushSolid& brush = a.brush;

    // Only the underlined label is measured, since measuring lays out the text; a label 60 units
    // wide gives m = 30, so the zone and the underline span x - 30 to x + 30.
    float m = 0.0f;
    if (a.kind == ButtonKind::UnderlinedLabel) {
        const text::Rect r = text::text_measure(a.label, underlined_label(a));
        m = (r.x1 - r.x0) / 2.0f;
    }
    // The Hover action must also be active for the pointer to count.
    const bool hovered = button_zone(a, m, context::mouse_x(), context::mouse_y()) && context::active(Action::Hover);

    hover = ease(hover, hovered ? 1.0f : 0.0f, hover_factor(a.kind));
    switch (a.kind) {
        case ButtonKind::OpenCircle: {
            const float target = a.active ? 1.0f : 0.0f;
            // It opens quickly and closes slowly.
            lit = ease(lit, target, lit > target ? 0.4f : 0.7f);
            break;
        }
        case ButtonKind::CircleDot: lit = ease(lit, a.active ? 1.0f : 0.0f, 0.7f); break;
        // A toggle lights on hover as well as when active.
        case ButtonKind::Toggle: lit = ease(lit, hovered || a.active ? 1.0f : 0.0f, 0.7f); break;
        default: break;
    }

    switch (a.kind) {
        case ButtonKind::OpenCircle: {
            const float stroke = 0.5f * hover + 3.0f;
            if (lit > 0.15f) {
                // At lit = 1 the bar runs from y - 19 down to y - 3.
                const std::array bar{polyline::Segment{x, y - 14.0f - 5.0f * lit, x, y - 14.0f + 11.0f * lit}};
                polyline::polyline(brush, bar, stroke);
            }
            // Rotated half a turn, the arc's gap is at the top.
            geom::arc(brush, x, y, 14.0f, stroke, 180.0f, 180.0f - 45.0f * lit);
            break;
        }
        case ButtonKind::Cross: {
            const std::array cross{polyline::Segment{x - 5.0f, y - 5.0f, x + 5.0f, y + 5.0f},
                                   polyline::Segment{x - 5.0f, y + 5.0f, x + 5.0f, y - 5.0f}};
            polyline::polyline(brush, cross, 2.0f * hover + 2.0f);
            break;
        }
        case ButtonKind::CircleDot: {
            // The stroke thickens inwards: its outer edge stays at width + 1.
            geom::circle_stroke(brush, x, y, w - hover, 2.0f * hover + 2.0f);
            // The dot shrinks as hover thickens the stroke: with width 10, lit 1 and no hover its
            // radius is 6.5.
            const float dot = lit * (w - 3.5f - 2.0f * hover);
            if (dot > 0.0f) geom::circle_fill(brush, x, y, dot);
            break;
        }
        case ButtonKind::LargeReadout: value_text_draw(brush, a.label, a.title, x, y, hover); break;
        case ButtonKind::Readout: value_tiny_draw(brush, a.label, a.title, x, y, w, hover); break;
        case ButtonKind::FramedLabel:
            geom::rect_stroke(brush, x, y, w / 2.0f - hover, 20.0f - hover, 8.0f, 2.0f * hover + 2.0f);
            text::text(brush, a.label, text_at(x, y + 2.0f, 16.0f, 2, 1));
            break;
        case ButtonKind::UnderlinedLabel:
            text::text(brush, a.label, underlined_label(a));
            // The underline is m wide, hover thick and shown only above hover 0.1.
            if (hover > 0.1f) geom::rect_fill(brush, x, y + 10.0f, m, hover, 0.0f);
            break;
        case ButtonKind::Toggle:
            text::text(brush, a.label, text_at(x, y + 1.0f, 14.0f, 2, 1));
            geom::rect_stroke(brush, x, y, w / 2.0f + lit, 10.0f + lit, 10.0f, 2.0f * lit + 2.0f);
            break;
    }

    const uint64_t frame = context::frame_number();
    // If the button was not drawn on the previous frame, a press still open from before is
    // dropped, so it does not resume as Held.
    if (frame - drawn_frame > 1) pressed = false;
    drawn_frame = frame;

    // Once pressed, the button keeps the cursor and reports Held wherever the mouse is; release
    // off the button still returns Released.
    if (pressed) {
        context::set_cursor(cursor::pointing_hand);
        if (context::active(Action::MouseLeft)) return WidgetButtonResult::Held;
        pressed = false;
        return WidgetButtonResult::Released;
    }
    if (!hovered) return WidgetButtonResult::Outside;
    context::set_cursor(cursor::pointing_hand);
    // The press must begin over the button: holding the left button and moving onto it only
    // reports Hovered.
    if (context::pressed(Action::MouseLeft)) {
        pressed = true;
        return WidgetButtonResult::Pressed;
    }
    return WidgetButtonResult::Hovered;
}

}  // namespace zorvik::gui::imp::widgets
