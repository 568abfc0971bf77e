#pragma once
// The song a test host plays: what a DAW reports with every block (tempo,
// playing flag, song position) and how the position moves on between blocks.
#include <cstdint>

namespace testhost {

struct Song {
    bool playing = true;
    double tempo = 120.0;     // beats per minute
    int64_t position = 0;     // song position of the next block's first sample

    double seconds(double sample_rate) const { return double(position) / sample_rate; }
    double beats(double sample_rate) const { return seconds(sample_rate) * tempo / 60.0; }
    // A song cannot run past the 64-bit count; a position there stays at its end.
    void advance(uint32_t frames) {
        if (playing && __builtin_add_overflow(position, int64_t(frames), &position)) position = INT64_MAX;
    }
};

}  // namespace testhost
