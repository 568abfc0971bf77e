#pragma once
// Quick-select menus: a middle press over a value widget opens its menu,
// releasing the button over an item selects it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zorvik/gui/brush.h"

namespace pemrix::ui {

// The item choice of one menu: called with the index of the item released on.
struct MenuSelect {
    void* context;
    void (*select)(void* context, std::size_t index);
    void operator()(std::size_t index) const { select(context, index); }
};

struct ContextMenuInput {
    const zorvik::gui::BrushSolid& foreground;
    const zorvik::gui::BrushSolid& background;
    std::span<const std::string_view> items;
    MenuSelect select;
    float x, y;  // anchor, UI units
    bool anchor_hovered;
};

struct ContextMenuState {
    std::vector<float> hover = std::vector<float>(10, 0.0f);
    float amount = 0.0f;
    bool open = false;

    void draw(const ContextMenuInput& input);
};

// The item tables and what each selection sets.
namespace menus {
extern const std::span<const std::string_view> distortion_items;
extern const std::span<const std::string_view> filter_type_items;
extern const std::span<const std::string_view> modulator_items;
extern const std::span<const std::string_view> channel_items;
// The value an item index selects (indexes beyond a table fall back as the tables say).
int32_t distortion_value(std::size_t index);
float filter_type_value(std::size_t index);
int32_t modulator_value(std::size_t index);
int32_t channel_value(std::size_t index);
}  // namespace menus

}  // namespace pemrix::ui
