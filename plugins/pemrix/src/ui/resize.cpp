#include "ui/resize.h"

#include <array>
#include <cmath>

#include "zorvik/gui/context.h"
#include "zorvik/gui/engine.h"
#include "zorvik/gui/polyline.h"
#include "zorvik/util/config.h"

namespace pemrix::ui {
namespace {

namespace context = zorvik::gui::context;
using zorvik::gui::Action;

// The zoom at which the corner, dragged from the start position, sits under
// the mouse: positions are in UI units, so the ratio of the areas spanned
// from the origin gives the zoom factor still missing.
void follow_mouse(const ResizeState& s, float x, float y) {
    const float r = std::sqrt(std::fmax(x, 1.0f) * std::fmax(y, 1.0f) / (s.start_x * s.start_y));
    if (std::fabs(r - 1.0f) > 0.001f) context::set_user_scale(zorvik::gui::clamp_user_scale(r * context::user_scale()));
}

}  // namespace

ResizeResult resize_corner(ResizeState& s, const zorvik::gui::BrushSolid& brush) {
    const float w = context::width(), h = context::height();
    const float x = context::mouse_x(), y = context::mouse_y();
    const bool in_zone = x + y > w + h - 50.0f && context::active(Action::Hover);
    const bool double_click = context::pressed(Action::DoubleClick);

    // A running drag is looked at first, so that a release inside the corner
    // still finishes it (and the zoom gets stored), and a double click ends it.
    ResizeResult result = ResizeResult::Idle;
    if (s.dragging == 1 && !(in_zone && double_click)) {
        if (context::active(Action::MouseLeft)) {
            result = ResizeResult::Dragging;
            follow_mouse(s, x, y);
        } else {
            s.dragging = 0;
            result = ResizeResult::Finished;
        }
    } else if (in_zone && double_click) {
        s.dragging = 0;
        context::set_user_scale(1.0f);
        result = ResizeResult::Finished;
    } else if (in_zone && context::pressed(Action::MouseLeft)) {
        s = {1, x, y};
        result = ResizeResult::Started;
    } else if (in_zone) {
        result = ResizeResult::Hovering;
    }

    // The zoom is stored once per drag, and after a reset by double click.
    if (result == ResizeResult::Finished)
        zorvik::config::save_pref(pref::user_scale, double_click ? 1.0f : context::user_scale());
    if (result == ResizeResult::Dragging || result == ResizeResult::Hovering)
        context::set_cursor(zorvik::gui::cursor::resize_diagonal);

    const std::array<zorvik::gui::polyline::Segment, 3> grip{{
        {w - 30.0f, h - 10.0f, w - 10.0f, h - 30.0f},
        {w - 22.0f, h - 10.0f, w - 10.0f, h - 22.0f},
        {w - 14.0f, h - 10.0f, w - 10.0f, h - 14.0f},
    }};
    zorvik::gui::polyline::polyline(brush, grip, 2.0f);
    return result;
}

}  // namespace pemrix::ui
