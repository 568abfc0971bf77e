#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <nlohmann/json.hpp>
#include <webp/decode.h>

#include "fontgen.h"

namespace {
std::string read_asset(const std::string& name) {
    std::ifstream f(std::string(TEXT_ASSET_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
}  // namespace

// The committed assets are exactly what the generator makes from the fonts.
TEST(Fontgen, RegeneratesTheCommittedAssets) {
    const auto assets = fontgen::generate(DEJAVU_DIR);
    ASSERT_TRUE(assets.has_value()) << assets.error();
    EXPECT_EQ(assets->font0, read_asset("font0.json"));
    EXPECT_EQ(assets->font1, read_asset("font1.json"));
    EXPECT_EQ(std::string(assets->atlas.begin(), assets->atlas.end()), read_asset("atlas.webp"));
}

TEST(Fontgen, MissingFontIsAnError) {
    const auto assets = fontgen::generate("/nonexistent");
    ASSERT_FALSE(assets.has_value());
    EXPECT_NE(assets.error().find("DejaVuSans.ttf"), std::string::npos);
}

// FreeType's own rasteriser as the reference: at 24 pixels per em, a pixel it
// covers fully has its centre inside the outline, and the committed field's
// median must say so there; a pixel it leaves empty must read as outside.
TEST(Fontgen, CommittedFieldAgreesWithFreeTypeCoverage) {
    const std::string webp = read_asset("atlas.webp");
    int aw = 0, ah = 0;
    uint8_t* atlas = WebPDecodeRGB(reinterpret_cast<const uint8_t*>(webp.data()), webp.size(), &aw, &ah);
    ASSERT_NE(atlas, nullptr);
    auto median = [&](int x, int y) {
        const uint8_t* p = &atlas[(size_t(y) * size_t(aw) + size_t(x)) * 3];
        return std::max(std::min(p[0], p[1]), std::min(std::max(p[0], p[1]), p[2]));
    };
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    const char* faces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    for (int font = 0; font < 2; ++font) {
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, (std::string(DEJAVU_DIR) + "/" + faces[font]).c_str(), 0, &face), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);
        const auto doc = nlohmann::json::parse(read_asset(font == 0 ? "font0.json" : "font1.json"));
        int checked = 0;
        for (const auto& g : doc["glyphs"]) {
            const uint32_t code = g[0].get<uint32_t>();
            if (code == ' ' || (code == 0x2665 && font == 1)) continue;  // the heart is the regular face's
            SCOPED_TRACE(std::to_string(font) + ": " + std::to_string(code));
            ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
            const FT_Bitmap& bm = face->glyph->bitmap;
            const int x0 = g[2], y0 = g[3], x1 = g[4], y1 = g[5];
            // Box corner relative to the pen, in pixels (y down).
            const long left = std::lround(g[6].get<float>() * 24), top = std::lround(g[7].get<float>() * 24);
            int wrong = 0;
            for (unsigned by = 0; by < bm.rows; ++by)
                for (unsigned bx = 0; bx < bm.width; ++bx) {
                    const int cover = bm.buffer[by * unsigned(bm.pitch) + bx];
                    if (cover != 0 && cover != 255) continue;
                    const long x = x0 + face->glyph->bitmap_left + long(bx) - left;
                    const long y = y0 - face->glyph->bitmap_top + long(by) - top;
                    ASSERT_TRUE(x >= x0 && x < x1 && y >= y0 && y < y1) << "ink outside the box at " << bx << "," << by;
                    wrong += (cover == 255) != (median(int(x), int(y)) > 127);
                    ++checked;
                }
            EXPECT_EQ(wrong, 0);
        }
        EXPECT_GT(checked, 95 * 100);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    WebPFree(atlas);
}
