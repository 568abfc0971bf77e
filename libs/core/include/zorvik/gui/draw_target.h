#pragma once
// The one road from the drawing primitives to the renderer: a per-thread
// drawing target holding the frame's renderer, its scale and its size.
// Every primitive reads the scale and issues its quads only through the
// functions of `draw_target`, so the toolkit's context can take this place.
#include <tessaline/opengl.h>
#include <tessaline/shader.h>

namespace zorvik::gui {

struct DrawTarget {
    tessaline::opengl::OpenGl* renderer = nullptr;  // null: a size measurement, nothing is drawn
    float scale = 1.0f;                             // device pixels per UI unit
    float width = 0.0f;                             // UI units
    float height = 0.0f;
};

// Installs the target of this thread (null for none) and returns the previous one.
DrawTarget* exchange_draw_target(DrawTarget* target);

namespace draw_target {

// The installed target; stops when none is installed.
DrawTarget& current();

inline float scale() { return current().scale; }
inline float width() { return current().width; }
inline float height() { return current().height; }

// Issues one quad of `value`; the renderer registers the drawable type on its
// first draw and clamps the bounds to the frame. Nothing while measuring.
template <tessaline::shader::Shader S>
void draw(const S& value, const tessaline::Bounds& bounds) {
    DrawTarget& target = current();
    if (target.renderer == nullptr) return;
    target.renderer->register_<S>();
    target.renderer->draw(value, bounds);
}

}  // namespace draw_target

}  // namespace zorvik::gui
