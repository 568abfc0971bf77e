#pragma once
// The filter type's morph axis: a cyclic position 0..4 through twelve named
// response shapes.
#include <array>
#include <cmath>
#include <string_view>

namespace pemrix::morph {

struct SnapEntry {
    std::string_view name;
    float anchor;
};

// The named positions, in tie order.
inline constexpr std::array<SnapEntry, 12> snap_table{{
    {"LP24", 0.0f},
    {"LPBP", 0.5f},
    {"Band", 1.0f},
    {"HPBP", 1.5f},
    {"HP24", 2.0f},
    {"HP18", 2.25f},
    {"HP12", 2.5f},
    {"HP6", 2.75f},
    {"Peak", 3.0f},
    {"LP6", 3.25f},
    {"LP12", 3.5f},
    {"LP18", 3.75f},
}};

// The nearest named position to x on the cyclic axis. The distance is taken
// on the wrapped position a in [0, 4) without looking across 4.0, so positions
// just below 4 snap to LP18; a tie keeps the earlier entry. Callers compare
// |x - anchor| with their own tolerance.
inline const SnapEntry& snap(float x) {
    float a = std::fmod(x, 4.0f);
    if (a < 0.0f) a += 4.0f;
    size_t best = 0;
    float best_distance = std::isnan(a) ? INFINITY : std::fabs(a);
    for (size_t i = 1; i < snap_table.size(); ++i) {
        const float d = std::fabs(a - snap_table[i].anchor);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return snap_table[best];
}

}  // namespace pemrix::morph
