/*
 * Builds the editor's frame function. It applies the stored zoom, then loads the colour scheme,
 * gain range, guides and support-message preferences into a new UiState, falling back to defaults
 * where none is stored.
 */
#include "ui/ui.h"

#include "plug.h"
#include "ui/state.h"
#include "zorvik/gui/context.h"

namespace pemrix::ui {

UiState::UiState(std::shared_ptr<PlugShared> plug) : shared(std::move(plug)) {}

zorvik::gui::FrameFn ui(std::shared_ptr<PlugShared> shared) {
    using zorvik::config::load_pref;
    // The toolkit clamps the zoom to its range (and reads a NaN as 1).
    zorvik::gui::context::set_user_scale(load_pref<float>(pref::user_scale).value_or(1.0f));
    auto state = std::make_shared<UiState>(std::move(shared));
    state->ui_style = load_pref<UiStyle>(pref::ui_style).value_or(UiStyle::Dark);
    state->gain_range = load_pref<GainRange>(pref::gain_scale).value_or(GainRange::Medium);
    state->show_guides = load_pref<bool>(pref::show_guides).value_or(false);
    state->donate_message = load_pref<bool>(pref::donate_message).value_or(true);
    // Each call of the returned function draws one frame over this same state, so its fields carry
    // over between frames.
    return [state = std::move(state)] { frame(*state); };
}

}  // namespace pemrix::ui
