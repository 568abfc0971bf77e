#pragma once
// Reads the committed font descriptions and atlas straight from the asset
// files, independently of the library's parser, for expected values.
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace font_reference {

inline std::string read_file(const std::string& name) {
    std::ifstream f(std::string(TEXT_ASSET_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline nlohmann::json description(int font) {
    return nlohmann::json::parse(read_file(font == 0 ? "font0.json" : "font1.json"));
}

struct Glyph {
    float advance, x0, y0, x1, y1, offset_x, offset_y;
};

// Code point -> glyph record of one font.
inline const std::map<uint32_t, Glyph>& glyphs(int font) {
    static const std::array<std::map<uint32_t, Glyph>, 2> fonts = [] {
        std::array<std::map<uint32_t, Glyph>, 2> out;
        for (int f = 0; f < 2; ++f) {
            const nlohmann::json doc = description(f);
            for (const auto& g : doc["glyphs"])
                out[f][g[0].get<uint32_t>()] = Glyph{g[1].get<float>(), g[2].get<float>(), g[3].get<float>(),
                                                      g[4].get<float>(), g[5].get<float>(), g[6].get<float>(),
                                                      g[7].get<float>()};
        }
        return out;
    }();
    return fonts[font];
}

// The glyph of a character; characters without one take the space's.
inline const Glyph& glyph(char32_t c, int font = 0) {
    const auto it = glyphs(font).find(uint32_t(c));
    return it != glyphs(font).end() ? it->second : glyphs(font).at(' ');
}

}  // namespace font_reference
