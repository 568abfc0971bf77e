#include "ui/ui.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "plug.h"
#include "tessaline/shader.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/draw_target.h"

namespace pemrix::ui {
namespace {

namespace context = zorvik::gui::context;
namespace draw_target = zorvik::gui::draw_target;
using zorvik::gui::Action;

// One opaque colour over the whole quad.
struct Fill {
    std::array<uint8_t, 4> rgba{};

    using Vars = std::array<tessaline::types::Int, 4>;
    static Vars shader_vars(tessaline::data::ShaderVars& v) {
        return tessaline::data::declare<std::array<uint8_t, 4>>(v);
    }
    void write(tessaline::data::ShaderDataWriter& w) const { tessaline::data::write(w, rgba); }
    static tessaline::types::Float4 draw(const tessaline::shader::DrawContext<Fill>& c) {
        using tessaline::types::Float;
        return tessaline::types::Float4(Float::from(c.vars[0]) / 255.0f, Float::from(c.vars[1]) / 255.0f,
                                        Float::from(c.vars[2]) / 255.0f, Float::from(c.vars[3]) / 255.0f);
    }
};

inline constexpr Fill background{{24, 28, 36, 255}};
inline constexpr Fill bar{{230, 140, 40, 255}};
inline constexpr Fill badge{{40, 90, 220, 255}};
inline constexpr Fill pointer{{60, 200, 120, 255}};

// The mix bar: its column, and its full height from the bottom edge up.
inline constexpr float bar_left = 40.0f, bar_right = 120.0f;
inline constexpr float bar_bottom = 450.0f, bar_span = 400.0f;
// Mix change per UI unit dragged and per wheel step.
inline constexpr float drag_rate = 1.0f / bar_span;
inline constexpr float wheel_step = 0.05f;

uint16_t to_pixel(float ui_units, float scale) {
    const float px = std::round(ui_units * scale);
    return uint16_t(std::clamp(px, 0.0f, 65535.0f));
}

// A rectangle in UI units.
void rect(float left, float top, float right, float bottom, const Fill& fill) {
    const float scale = draw_target::scale();
    draw_target::draw(fill, tessaline::Bounds{to_pixel(top, scale), to_pixel(left, scale), to_pixel(bottom, scale),
                                              to_pixel(right, scale)});
}

void frame(PlugShared& shared) {
    context::set_size(canvas_width, canvas_height);
    const framework::FloatParam& mix = shared.params.mix;

    float value = context::get_param(mix);
    if (context::pressed(Action::DoubleClick)) {
        value = mix.preview_plain(mix.default_normalized());
        context::edit_param(mix, value);
    } else if (context::active(Action::MouseLeft) && context::mouse_dy() != 0.0f) {
        value = std::clamp(value - context::mouse_dy() * drag_rate, 0.0f, 1.0f);
        context::edit_param(mix, value);
    } else if (context::scroll_y() != 0.0f) {
        value = std::clamp(value + context::scroll_y() * wheel_step, 0.0f, 1.0f);
        context::edit_param(mix, value);
    }

    rect(0.0f, 0.0f, canvas_width, canvas_height, background);
    rect(bar_left, bar_bottom - value * bar_span, bar_right, bar_bottom, bar);
    rect(canvas_width - 60.0f, 20.0f, canvas_width - 20.0f, 60.0f, badge);
    if (context::active(Action::Hover)) {
        const float mx = context::mouse_x(), my = context::mouse_y();
        rect(mx - 5.0f, my - 5.0f, mx + 5.0f, my + 5.0f, pointer);
    }
}

}  // namespace

zorvik::gui::FrameFn ui(std::shared_ptr<PlugShared> shared) {
    return [shared = std::move(shared)] { frame(*shared); };
}

}  // namespace pemrix::ui
