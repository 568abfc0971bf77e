#pragma once
// Build-time generator of the embedded text assets: two font descriptions
// (JSON) and one multi-channel signed-distance-field glyph atlas (lossless WebP).
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace fontgen {

struct Assets {
    std::string font0;           // description of the regular face
    std::string font1;           // description of the bold face
    std::vector<uint8_t> atlas;  // lossless WebP, RGB
};

// Renders both faces found in font_dir (DejaVuSans.ttf, DejaVuSans-Bold.ttf).
// The same inputs always give the same bytes.
std::expected<Assets, std::string> generate(const std::string& font_dir);

}  // namespace fontgen
