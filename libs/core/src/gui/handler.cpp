/*
 * Handlers turn a widget's normalized value (a float, mostly kept in 0..1) into parameter edits
 * through context::edit_param. The float, bool and enum handlers each decide how a drag delta, a
 * wheel delta and a click move that value. write_lower hands a lowercased copy of a text to a
 * sink.
 */
#include "zorvik/gui/imp/widgets/handler.h"

#include <algorithm>
#include <array>
#include <span>
#include <cmath>

#include "zorvik/gui/context.h"

namespace zorvik::gui::imp::widgets {
namespace {

// Negatives map to 0 and values above 1 are cut to 1 by fmin.
float clamp01(float v) { return v > 0.0f ? std::fmin(v, 1.0f) : 0.0f; }  // NaN gives 0

}  // namespace

void write_lower(std::string_view text, TextSink sink) {
    // Value texts and names are short: they are lowered on the stack, so that
    // a frame's texts allocate nothing; a longer one takes the heap.
    std::array<char, 64> buffer;
    // A text of exactly 64 bytes still fits the buffer; only 65 or more go to the heap.
    if (text.size() > buffer.size()) {
        std::string copy(text);
        util::lower_ascii(copy);
        sink(copy);
        return;
    }
    const auto end = std::ranges::copy(text, buffer.begin()).out;
    util::lower_ascii(std::span(buffer.begin(), end));
    sink(std::string_view(buffer.begin(), end));
}

void FloatParamHandler::set_value(float v) const { context::edit_param(*param, plain(v)); }
float FloatParamHandler::drag_value(bool fine, float v, float delta) const {
    // Fine drag is five times slower: a delta of 100 adds 0.1 fine and 0.5 normal.
    return v + delta * (fine ? 0.001f : 0.005f);
}
float FloatParamHandler::scroll_value(bool fine, float v, float delta) const {
    return v + delta * (fine ? 0.01f : 0.05f);
}

// The half-way point decides: 0.5 itself sets false.
void BoolParamHandler::set_value(float v) const { context::edit_param(*param, v > 0.5f); }
// Dragging 10 units up from 0 reaches 0.5, the level at which set_value flips to true.
float BoolParamHandler::drag_value(bool, float v, float delta) const { return clamp01(v + 0.05f * delta); }
// Any upward wheel sets 1; zero or downward sets 0.
float BoolParamHandler::scroll_value(bool, float, float delta) const { return delta > 0.0f ? 1.0f : 0.0f; }
float BoolParamHandler::next_value(float v) const { return 1.0f - v; }

int32_t EnumParamHandler::index(float v) const {
    // Rounds to the nearest step: with step_count 4, v = 0.6 gives 2.4, which is index 2.
    return static_cast<int32_t>(std::round(clamp01(v) * static_cast<float>(param->step_count())));
}
float EnumParamHandler::normalized(int32_t i) const {
    const int32_t last = param->step_count();
    // A parameter with no steps maps everything to 0, so nothing is divided by zero.
    if (last <= 0) return 0.0f;
    return static_cast<float>(std::clamp(i, 0, last)) / static_cast<float>(last);
}

void EnumParamHandler::set_value(float v) const { context::edit_param(*param, index(v)); }
float EnumParamHandler::drag_value(bool, float v, float delta) const { return clamp01(v + 0.005f * delta); }
float EnumParamHandler::scroll_value(bool, float v, float delta) const {
    // Each wheel event moves exactly one step, whatever its size; a zero delta steps down, and the
    // clamp in normalized holds the ends.
    return normalized(index(v) + (delta > 0.0f ? 1 : -1));
}
float EnumParamHandler::next_value(float v) const {
    // From the last variant a click wraps to the first.
    if (param->normalized() >= 0.9999f) return 0.0f;
    return normalized(index(v) + 1);
}

}  // namespace zorvik::gui::imp::widgets
