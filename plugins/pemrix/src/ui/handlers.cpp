#include "ui/handlers.h"

#include <cmath>

#include "dsp/morph.h"

namespace pemrix::ui::mapping {
namespace {

using zorvik::gui::imp::util::nearest_i32;
using zorvik::gui::imp::util::snap_to_grid;

// The remainder by 4, plus 4 when negative: a position on the cyclic axis.
float wrap4(float x) {
    const float r = std::fmod(x, 4.0f);
    return r < 0.0f ? r + 4.0f : r;
}

ShortText integer_text(float x, std::string_view suffix) {
    ShortText t;
    t.append(nearest_i32(x)).append(suffix);
    return t;
}

}  // namespace

float type_drag(bool fine, float p, float d) {
    const float q = wrap4(p + d * (fine ? 0.005f : 0.01f));
    return fine ? snap_to_grid(q, 0.0f, 0.01f) : morph::snap(q).anchor;
}

float type_scroll(bool fine, float p, float d) {
    const float q = wrap4(p + 0.1f * d);
    if (fine) return snap_to_grid(q, 0.0f, 0.05f);
    // Upwards the first named position at or above q, downwards the last one
    // below it (the table is in ascending order); past either end, LP24.
    if (d > 0.0f) {
        for (const auto& e : morph::snap_table)
            if (e.anchor >= q) return e.anchor;
    } else {
        for (auto it = morph::snap_table.rbegin(); it != morph::snap_table.rend(); ++it)
            if (it->anchor < q) return it->anchor;
    }
    return 0.0f;
}

float amount_scroll(bool fine, float p, float d) {
    const float step = fine ? 0.01f : 0.05f;
    return snap_to_grid(p + d * step, 0.0f, step);
}

float PlainGain::operator()(bool is_fine, float v, float d) const {
    float p = param->preview_plain(v);
    if (p < gain_floor && d > 0.0f) p = gain_floor;
    return param->preview_normalized(p * std::exp(db_to_exp * d * (is_fine ? fine_db : coarse_db)));
}

// 20 / ln 10 = 8.68589: the natural log of a gain to decibels.
ShortText drive_text(float p) { return integer_text(8.68589f * std::log(std::fmax(p, 1e-5f)), "db"); }
ShortText drive_mod_text(float p) { return integer_text(p, "db"); }
ShortText amount_text(float p) { return integer_text(100.0f * p, "%"); }

}  // namespace pemrix::ui::mapping
