#include "zorvik/gui/imp/widgets/value.h"

#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "zorvik/gui/context.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/polyline.h"
#include "zorvik/gui/text_draw.h"
#include "common.h"

namespace zorvik::gui::imp::widgets {
namespace {

using value::Dragging;
using value::Idle;
using value::Scrolled;

const Actions mouse_buttons = Action::MouseLeft | Action::MouseRight;

Dragging start_drag(float v, float mx, float my) { return Dragging{v, v, mx, my, context::now()}; }

// The corners of the block that the hover decoration rounds.
struct CornerBox {
    float left, top, right, bottom;
};

// At hover above 0.2, four arcs of `radius` centred on the corners, each
// reaching 45 x hover degrees to either side of its diagonal: quarter circles
// around the block at full hover.
void corner_arcs(const BrushSolid& brush, const CornerBox& box, float radius, float hover) {
    if (!(hover > 0.2f)) return;
    // The arcs of one decoration are few (at most a quarter turn each of a
    // small radius), so their chords fit a buffer on the stack.
    static constexpr std::size_t capacity = 64;
    std::array<polyline::Segment, capacity> segments;
    std::size_t n = 0;
    const float a = 45.0f * hover;
    const struct {
        float cx, cy, middle;
    } corners[] = {{box.right, box.top, 45.0f},
                   {box.right, box.bottom, 135.0f},
                   {box.left, box.bottom, 225.0f},
                   {box.left, box.top, 315.0f}};
    for (const auto& c : corners) {
        for (polyline::Segment s : polyline::polyline_arc(c.cx, c.cy, radius, c.middle - a, c.middle + a)) {
            if (n == capacity) break;
            segments[n++] = s;
        }
    }
    polyline::polyline(brush, std::span<const polyline::Segment>(segments.data(), n), 2.0f * std::sqrt(hover));
}

}  // namespace

bool value_zone(ValueLayout layout, float x, float y, float width, float mx, float my) {
    switch (layout) {
        case ValueLayout::Text: return x <= mx && mx < x + width && y - 20.0f <= my && my < y + 20.0f;
        case ValueLayout::Framed:
            return x - width / 2.0f <= mx && mx < x + width / 2.0f && y - 10.0f <= my && my < y + 10.0f;
        case ValueLayout::Row: return x - 5.0f <= mx && mx < x + width && y - 10.0f <= my && my < y + 10.0f;
    }
    return false;
}

void value_text_draw(const BrushSolid& brush, std::string_view value, std::string_view title, float x, float y,
                     float hover) {
    const text::Rect v = text::text(brush, value, text_at(x, y, 28.0f, 4, 0, 0));
    const text::Rect t = text::text(brush, title, text_at(x, y + 16.0f, 14.0f, 4, 0, 0));
    const float w = std::fmax(v.x1 - v.x0, t.x1 - t.x0);
    corner_arcs(brush, CornerBox{x, y - 20.0f, x + w, y + 18.0f}, 8.0f, hover);
}

void value_tiny_draw(const BrushSolid& brush, std::string_view value, std::string_view title, float x, float y,
                     float width, float hover) {
    // A row holds its title and its value within its width: where the bold
    // value would run past the row's end (into whatever sits beside the row),
    // both texts shrink together and the gap between them stays. The texts
    // keep clear of the end by the 5 units the row's zone reaches left of x,
    // so the hover corners stay in the row and a neighbour's text beginning
    // at the end does not run on from the value.
    text::TextOptions title_options = text_at(x, y, 13.0f, 4, 0, 0);
    const text::Rect measured = text::text_measure(title, title_options);
    const float title_width = std::fabs(measured.x1 - measured.x0);
    text::TextOptions value_options = text_at(x + title_width + 3.0f, y, 13.0f, 4, 0, 1);
    const float k = text::shrink_factor(x + 3.0f, text::text_measure(value, value_options).x1, x + width - 5.0f);
    title_options.size *= k;
    value_options.size *= k;

    const text::Rect t = text::text(brush, title, title_options);
    const float tw = std::fabs(t.x1 - t.x0);
    value_options.x = x + tw + 3.0f;
    const text::Rect v = text::text(brush, value, value_options);
    const float vw = std::fabs(v.x1 - v.x0);
    corner_arcs(brush, CornerBox{x, y - 10.0f, x + tw + 3.0f + vw - 2.0f, y + 2.5f}, 4.0f, hover);
}

WidgetValueState::WidgetValueState() {
    title_text.reserve(text_capacity);
    value_text.reserve(text_capacity);
}

void WidgetValueState::release() {
    state = Idle{};
    hover = 0.0f;
}

void WidgetValueState::draw(const WidgetValueArgs& args) {
    const ParamHandler& h = args.handler;
    const float mx = context::mouse_x(), my = context::mouse_y();
    const bool hovered =
        value_zone(args.layout, args.x, args.y, args.width, mx, my) && context::active(Action::Hover);
    const bool pressed = context::pressed(mouse_buttons);
    const bool fine = context::active(Action::Control);
    const float wheel = context::scroll_y();
    const bool wheel_here = hovered && wheel != 0.0f && args.scrollable;

    const value::State previous = std::exchange(state, Idle{});
    if (std::holds_alternative<Idle>(previous)) {
        if (hovered && pressed && args.draggable && args.resettable &&
            context::active(Action::Alt | Action::DoubleClick)) {
            h.set_value(h.reset());
        } else if (hovered && pressed && args.draggable) {
            state = start_drag(h.get_value(), mx, my);
        } else if (wheel_here) {
            const float n = h.scroll_value(fine, h.get_value(), wheel);
            h.set_value(n);
            state = Scrolled{n, context::now()};
        }
    } else if (const auto* d = std::get_if<Dragging>(&previous)) {
        Dragging drag = *d;
        if (context::active(mouse_buttons)) {
            // A change of sensitivity continues from where the value is.
            if (context::pressed(Action::Control) || context::released(Action::Control)) {
                drag.start_x = mx;
                drag.start_y = my;
                drag.start_value = drag.value;
            }
            // Right and up are positive.
            const float delta = (drag.start_y - my) + (mx - drag.start_x);
            drag.value = h.drag_value(fine, drag.start_value, delta);
            h.set_value(drag.value);
            state = drag;
        } else {
            const bool quick = context::now() - drag.pressed_at < value::click_time;
            const bool still = std::hypot(mx - drag.start_x, my - drag.start_y) < value::click_distance;
            h.set_value(!args.resettable && quick && still ? h.next_value(drag.value) : drag.value);
        }
    } else {
        const Scrolled burst = std::get<Scrolled>(previous);
        if (hovered && pressed && args.draggable) {
            state = start_drag(burst.value, mx, my);
        } else if (context::now() - burst.at > value::burst_time || !hovered) {
            // The burst is over; a wheel amount of this frame starts nothing.
        } else if (wheel_here) {
            const float n = h.scroll_value(fine, burst.value, wheel);
            h.set_value(n);
            state = Scrolled{n, context::now()};
        } else {
            state = burst;
        }
    }

    const bool dragging = std::holds_alternative<Dragging>(state);
    float shown;
    if (const auto* d = std::get_if<Dragging>(&state))
        shown = d->value;
    else if (const auto* s = std::get_if<Scrolled>(&state))
        shown = s->value;
    else
        shown = h.get_value();
    value_text.clear();
    title_text.clear();
    h.get_text(shown, [this](std::string_view s) { value_text.append(s); });
    h.get_title([this](std::string_view s) { title_text.append(s); });

    const bool framed = args.layout == ValueLayout::Framed;
    hover = ease(hover, dragging || hovered ? 1.0f : 0.0f, framed ? 0.7f : 0.5f);

    switch (args.layout) {
        case ValueLayout::Text: value_text_draw(args.brush, value_text, title_text, args.x, args.y, hover); break;
        case ValueLayout::Row:
            value_tiny_draw(args.brush, value_text, title_text, args.x, args.y, args.width, hover);
            break;
        case ValueLayout::Framed:
            text::text(args.brush, value_text, text_at(args.x, args.y + 1.0f, 14.0f, 2, 1, 0));
            geom::rect_stroke(args.brush, args.x, args.y, args.width / 2.0f + hover, 10.0f + hover, 10.0f,
                              2.0f * hover + 2.0f);
            break;
    }

    if (dragging)
        context::set_cursor(cursor::grabbing);
    else if (hovered)
        context::set_cursor(framed ? cursor::resize_vertical : cursor::pointing_hand);
}

}  // namespace zorvik::gui::imp::widgets
