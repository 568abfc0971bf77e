/*
 * Implements the editor's two own parameter handlers. ParamModulatorFreq drives one widget over
 * two parameters: writes go to the synced rate while the sync gesture is held, otherwise to the
 * free rate, which also clears the sync. Reading, text, and drag and scroll steps follow synced().
 * ParamDiscrete maps a normalised value to one of `count` indices, and back, for choices that are
 * not plug-in parameters.
 */
#include "ui/editor_handlers.h"

#include <algorithm>
#include <cmath>

#include "zorvik/gui/action.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/imp/util.h"

namespace pemrix::ui {
namespace {

namespace context = zorvik::gui::context;
using zorvik::gui::Action;
using zorvik::gui::imp::util::snap_to_grid;
using zorvik::gui::imp::widgets::write_lower;

// Counting the frame in which the right button is released keeps the last value of a right-button
// drag on the synced rate.
bool sync_gesture() {
    return context::active(Action::Alt) || context::active(Action::MouseRight) ||
           context::released(Action::MouseRight);
}

// +1, -1, or 0 for zero and NaN.
float sign(float d) { return d > 0.0f ? 1.0f : d < 0.0f ? -1.0f : 0.0f; }

// The sync steps of a normalised value (the range rounds to whole steps).
int32_t sync_steps(const framework::IntParam& p, float x) { return static_cast<int32_t>(p.preview_plain(x)); }

}  // namespace

void ParamModulatorFreq::set_value(float x) const {
    if (sync_gesture()) {
        // At least one step, so a gesture edit always leaves the rate synced.
        context::edit_param(params->mod_sync, std::max(sync_steps(params->mod_sync, x), 1));
        return;
    }
    context::edit_param(params->mod_freq, params->mod_freq.preview_plain(x));
    // Setting the sync to 0 makes synced() false, so the free rate is shown from then on.
    context::edit_param(params->mod_sync, 0);
}

void ParamModulatorFreq::write_text(float x, TextSink sink) const {
    if (synced()) {
        const auto& p = params->mod_sync;
        // The text is for the value the widget would store: clamped to at least 1 step, then
        // normalised again.
        const float n = p.preview_normalized(static_cast<float>(std::max(sync_steps(p, x), 1)));
        write_lower(p.normalized_to_text(n, true), sink);
    } else {
        write_lower(params->mod_freq.normalized_to_text(x, true), sink);
    }
}

float ParamModulatorFreq::get_value() const {
    return synced() ? params->mod_sync.modulated_normalized() : params->mod_freq.modulated_normalized();
}

float ParamModulatorFreq::drag_value(bool fine, float v, float delta) const {
    // A synced drag moves twice as fast per unit as a free one, 0.002 vs 0.001, or 0.0002 vs
    // 0.0001 fine.
    if (synced()) return v + delta * (fine ? 0.0002f : 0.002f);
    return v + delta * (fine ? 0.0001f : 0.001f);
}

float ParamModulatorFreq::scroll_value(bool fine, float v, float delta) const {
    if (synced()) {
        const auto& p = params->mod_sync;
        // One sync step per wheel event whatever its size; a zero or NaN delta adds nothing.
        return p.preview_normalized(static_cast<float>(sync_steps(p, v)) + sign(delta));
    }
    const auto& p = params->mod_freq;
    const float d = p.preview_plain(v);
    // The step follows the decade of the rate: 0.1·10^n (0.01·10^n fine), n the
    // truncated log10, never below 0.01.
    const float lg = std::log10(d);
    // Truncation goes toward zero, so 250 Hz (log10 2.39) gives n = 2 and a step of 10 (1 fine),
    // while 0.5 Hz (−0.30) gives n = 0 and a step of 0.1. A rate of 0 gives −inf, clamped to −1e9,
    // which gives a step of 0 and so the 0.01 floor.
    const int32_t n = std::isnan(lg) ? 0 : static_cast<int32_t>(std::clamp(lg, -1e9f, 1e9f));
    const float step = std::fmax((fine ? 0.01f : 0.1f) * std::pow(10.0f, static_cast<float>(n)), 0.01f);
    return p.preview_normalized(snap_to_grid(d + delta * step, 0.0f, step));
}

uint32_t ParamDiscrete::index(float x) const {
    const float m = static_cast<float>(count - 1);
    const float r = std::round(x * m);
    // Catches negative products and NaN together.
    if (!(r > 0.0f)) return 0;
    return static_cast<uint32_t>(std::fmin(r, m));
}

float ParamDiscrete::get_value() const {
    return std::fmin(static_cast<float>(value) / static_cast<float>(count - 1), 1.0f);
}

float ParamDiscrete::drag_value(bool fine, float v, float delta) const {
    const float m = static_cast<float>(count - 1);
    // 0.01 of an index per unit, so a three-way choice moves one step every 100 units, 500 fine.
    return std::clamp((v * m + delta * (fine ? 0.002f : 0.01f)) / m, 0.0f, 1.0f);
}

float ParamDiscrete::scroll_value(bool, float v, float delta) const {
    if (delta == 0.0f) return v;
    const float m = static_cast<float>(count - 1);
    // Rounds to the nearest index first, so a scroll always lands exactly on a choice.
    return std::clamp((std::round(v * m) + sign(delta)) / m, 0.0f, 1.0f);
}

float ParamDiscrete::next_value(float x) const {
    const float p = std::round(x * static_cast<float>(count - 1));
    // Wraps around: with count 3, x = 1 gives index 2, plus 1 is 3, mod 3 is 0.
    const uint32_t i = (p > 0.0f ? static_cast<uint32_t>(p) : 0u) + 1;
    return static_cast<float>(i % count) / static_cast<float>(count - 1);
}

}  // namespace pemrix::ui
