#pragma once
// Small records of the product's editor shared by its pieces: the colour
// scheme, the curve's vertical range and the eased vertical axis that the
// curve view and both spectra read.
#include <array>
#include <cstdint>

namespace pemrix::ui {

// Colour scheme; stored in the preferences by variant name.
enum class UiStyle : uint8_t { Light = 0, Dark = 1, Simple = 2 };

// Vertical range of the curve view; stored by variant name.
enum class GainRange : uint8_t { Small = 0, Medium = 1, Large = 2 };

// The target of GainAxis::scale for each GainRange.
inline constexpr std::array<float, 3> gain_range_scale{0.5f, 0.75f, 1.0f};

// The vertical axis of the curve view and the spectra: levels from -50·scale
// to 65·scale dB span the canvas height; inv_span = 1 / (-50·scale - 65·scale).
// The frame eases `scale` towards the range's target and recomputes inv_span.
struct GainAxis {
    float scale = 0.75f;
    float inv_span = 1.0f;
};

}  // namespace pemrix::ui
