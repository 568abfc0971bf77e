#include "ui/menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <ranges>

#include "ui/style.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/engine.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/polyline.h"
#include "zorvik/gui/text_draw.h"

namespace pemrix::ui {

namespace {

namespace gui = zorvik::gui;
namespace context = gui::context;

// An opening animation at or below this hides the menu and stops its input.
constexpr float shown_above = 0.2f;
constexpr float ease = 0.3f;

gui::BrushSolid with_alpha(const gui::BrushSolid& colour, float alpha) {
    return {colour.r, colour.g, colour.b, static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f))};
}

// The marker beside a hovered item: four corner arcs of radius 4 around the
// label, each sweeping ±45·h degrees about its diagonal, so the corners grow
// with the hover amount h.
void draw_marker(const gui::BrushSolid& brush, float x, float y, float label_width, float h) {
    const float right = x + label_width - 2.0f;
    const auto corner = [h](float cx, float cy, float middle) {
        return gui::polyline::polyline_arc(cx, cy, 4.0f, middle - 45.0f * h, middle + 45.0f * h);
    };
    std::array<gui::polyline::PolylineArc, 4> arcs{
        corner(right, y - 10.0f, 45.0f),
        corner(right, y + 2.5f, 135.0f),
        corner(x, y + 2.5f, 225.0f),
        corner(x, y - 10.0f, 315.0f),
    };
    gui::polyline::polyline(brush, arcs | std::views::join, 2.0f * std::sqrt(h));
}

}  // namespace

void ContextMenuState::draw(const ContextMenuInput& input) {
    const size_t n = input.items.size();
    if (hover.size() < n) hover.resize(n, 0.0f);

    const float c = amount;
    if (c > shown_above) {
        gui::geom::rect_fill(with_alpha(input.background, 120.0f * c), 230.0f, 235.0f, 230.0f, 235.0f, 0.0f);
        const gui::BrushSolid shadow = with_alpha(input.background, 30.0f * c);
        const gui::BrushSolid ink = with_alpha(input.foreground, 255.0f * c);

        // One release selects at most one item: where the hit boxes of two
        // neighbours overlap, the first of them in display order takes the
        // mouse, and only that item lights up.
        std::optional<size_t> hit;
        const float mx = context::mouse_x(), my = context::mouse_y();
        for (size_t i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i);
            // The items sit 20 units apart below the anchor and start 3 units
            // further apart, closing up as the menu opens.
            const float y = (3.0f * fi + 20.0f) * (1.0f - c) + (20.0f * fi + input.y);
            gui::text::TextOptions options;
            options.x = input.x;
            options.y = y;
            options.size = 13.0f;
            options.align_v = 4;
            options.align_h = 0;
            options.font = 0;
            style::text_shadow(shadow, input.items[i], options);
            const gui::text::Rect r = gui::text::text(ink, input.items[i], options);

            const float h = hover[i];
            if (h > shown_above) draw_marker(ink, input.x, y, std::fabs(r.x1 - r.x0), h);

            if (!hit && mx > r.x0 - 50.0f && my > r.y0 - 2.0f && mx < r.x1 + 50.0f && my < r.y1 + 2.0f) hit = i;
        }
        for (size_t i = 0; i < n; ++i) hover[i] += ((hit == i ? 1.0f : 0.0f) - hover[i]) * ease;

        if (hit) {
            context::set_cursor(gui::cursor::pointing_hand);
            // Only the open menu selects: one fading out after its release
            // ignores a later quick middle click.
            if (open && context::released(gui::Action::MouseMiddle)) input.select(*hit);
        }
    }

    const bool opening = input.anchor_hovered && context::pressed(gui::Action::MouseMiddle);
    open = (opening || open) && context::active(gui::Action::MouseMiddle);
    amount += ((open ? 1.0f : 0.0f) - amount) * ease;
}

namespace menus {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::array distortion_labels{"clean"sv, "subtle"sv, "heavy"sv, "warm"sv, "fuzz"sv, "chew"sv, "fold"sv};
constexpr std::array<int32_t, 7> distortion_values{0, 1, 2, 3, 4, 5, 6};

constexpr std::array filter_type_labels{"low6"sv,   "low12"sv,  "low18"sv, "low24"sv, "high6"sv, "high12"sv,
                                        "high18"sv, "high24"sv, "band"sv,  "lpbp"sv,  "hpbp"sv,  "peak"sv};
constexpr std::array<float, 12> filter_type_values{3.25f, 3.5f, 3.75f, 0.0f, 2.75f, 2.5f,
                                                   2.25f, 2.0f, 1.0f,  0.5f, 1.5f,  3.0f};

constexpr std::array modulator_labels{"control voltage"sv,   "envelope input"sv,  "envelope sidechain"sv,
                                      "oscillator saw"sv,    "oscillator square"sv, "oscillator triangle"sv,
                                      "oscillator sine"sv};
constexpr std::array<int32_t, 7> modulator_values{6, 4, 5, 2, 3, 1, 0};

constexpr std::array channel_labels{"mid"sv, "side"sv, "left"sv, "right"sv, "stereo"sv};
constexpr std::array<int32_t, 5> channel_values{3, 4, 1, 2, 0};

template <class T, size_t N>
T value_at(const std::array<T, N>& values, size_t index, T fallback) {
    return index < N ? values[index] : fallback;
}

}  // namespace

const std::span<const std::string_view> distortion_items{distortion_labels};
const std::span<const std::string_view> filter_type_items{filter_type_labels};
const std::span<const std::string_view> modulator_items{modulator_labels};
const std::span<const std::string_view> channel_items{channel_labels};

int32_t distortion_value(std::size_t index) { return value_at(distortion_values, index, 6); }
float filter_type_value(std::size_t index) { return value_at(filter_type_values, index, 3.0f); }
int32_t modulator_value(std::size_t index) { return value_at(modulator_values, index, 0); }
int32_t channel_value(std::size_t index) { return value_at(channel_values, index, 0); }

}  // namespace menus

}  // namespace pemrix::ui
