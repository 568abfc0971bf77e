#pragma once
// The record the UI builder makes for each window (and each size
// measurement) and the frame function owns, and the editor's preferences.
#include <array>
#include <cstdint>
#include <memory>

#include "ui/curve_view.h"
#include "ui/menu.h"
#include "ui/spectrum.h"
#include "ui/style.h"
#include "ui/tooltip.h"
#include "ui/types.h"
#include "zorvik/gui/imp/widgets/button.h"
#include "zorvik/gui/imp/widgets/value.h"
#include "zorvik/util/config.h"

namespace pemrix {
struct PlugShared;
}

template <>
struct zorvik::config::EnumNames<pemrix::ui::UiStyle> {
    static constexpr std::array names{"Light", "Dark", "Simple"};
};
template <>
struct zorvik::config::EnumNames<pemrix::ui::GainRange> {
    static constexpr std::array names{"Small", "Medium", "Large"};
};

namespace pemrix::ui {

namespace pref {
inline constexpr std::string_view user_scale = "pemrix.user_scale";
inline constexpr std::string_view ui_style = "pemrix.ui_style";
inline constexpr std::string_view gain_scale = "pemrix.gain_scale";
inline constexpr std::string_view show_guides = "pemrix.show_guides";
inline constexpr std::string_view donate_message = "pemrix.donate_message";
}  // namespace pref

// Canvas of the frame, UI units.
inline constexpr float canvas_width = 460.0f;
inline constexpr float canvas_height = 470.0f;

// Indexes into UiState::values, in the order of the value widgets.
enum Value : std::size_t {
    kDistortion, kDriveMod, kTypeMod, kDrive, kType,
    kModType, kModAmount, kModAttack, kModRelease, kModRate,
    kLimiter, kChannel, kQuality, kMix,
    kStyle, kGuides, kRange,
    kValueCount
};
enum Menu : std::size_t { kMenuDistortion, kMenuFilterType, kMenuModulator, kMenuChannel, kMenuCount };
enum Button : std::size_t { kLimiterWarning, kExtraButton, kModButton, kButtonCount };

// The resize corner: a left press in the lower-right corner starts a drag
// that lasts while the button is held.
struct ResizeState {
    uint32_t dragging = 0;
    float start_x = 0.0f, start_y = 0.0f;  // mouse at the press, UI units
};

struct UiState {
    explicit UiState(std::shared_ptr<PlugShared> plug);

    style::ColorGenerator color;
    std::array<zorvik::gui::imp::widgets::WidgetValueState, kValueCount> values;
    std::array<ContextMenuState, kMenuCount> menus;
    GainAxis gain;
    std::shared_ptr<PlugShared> shared;
    VisualizerState spectrum_in, spectrum_out;
    float panel_mod = 0.0f, panel_extra = 0.0f, panel_ui = 0.0f;
    std::array<zorvik::gui::imp::widgets::WidgetButtonState, kButtonCount> buttons;
    FilterCurveState curve;
    HintText hint_text;
    ResizeState resize;
    GainRange gain_range = GainRange::Medium;
    UiStyle ui_style = UiStyle::Dark;
    bool mod_panel_open = false;
    bool extra_panel_open = false;
    bool ui_panel_open = false;
    bool guides_preview = false;  // middle button held over no menu
    bool show_guides = false;
    bool menu_open = false;  // a context menu is open
    bool donate_message = true;
    // A double click pressed on the extra/ui button, kept until its release
    // (the double click is seen at the press, the click at the release).
    bool extra_double_click = false;
};

// Reads the preferences, applies the stored zoom (the toolkit clamps it to
// its range, a value that is not finite reading 1) and makes the state.
std::shared_ptr<UiState> build(std::shared_ptr<PlugShared> shared);

// One frame of the editor inside the current context.
void frame(UiState& ui);

}  // namespace pemrix::ui
