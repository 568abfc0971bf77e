#pragma once
// The twelve named filter types on the cyclic morph axis 0..4.
#include <array>
#include <cmath>
#include <string_view>

namespace pemrix::morph {

struct SnapEntry {
    std::string_view name;
    float anchor;
};

// Table order is also the tie order of `snap`.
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

// Nearest named type to a morph position. LP24 is measured from 0 only, so
// positions just below 4 name LP18; a tie goes to the earlier entry.
inline SnapEntry snap(float position) {
    float a = std::fmod(position, 4.0f);
    if (a < 0.0f) a += 4.0f;
    std::size_t best = 0;
    float best_distance = std::fabs(a);
    for (std::size_t i = 1; i < snap_table.size(); ++i) {
        const float d = std::fabs(a - snap_table[i].anchor);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return snap_table[best];
}

}  // namespace pemrix::morph
