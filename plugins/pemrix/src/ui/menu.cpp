#include "ui/menu.h"

#include <array>

namespace pemrix::ui {

void ContextMenuState::draw(const ContextMenuInput&) {}

namespace menus {
namespace {
constexpr std::array<std::string_view, 1> placeholder{"-"};
}
const std::span<const std::string_view> distortion_items{placeholder};
const std::span<const std::string_view> filter_type_items{placeholder};
const std::span<const std::string_view> modulator_items{placeholder};
const std::span<const std::string_view> channel_items{placeholder};
int32_t distortion_value(std::size_t) { return 0; }
float filter_type_value(std::size_t) { return 0.0f; }
int32_t modulator_value(std::size_t) { return 0; }
int32_t channel_value(std::size_t) { return 0; }
}  // namespace menus

}  // namespace pemrix::ui
