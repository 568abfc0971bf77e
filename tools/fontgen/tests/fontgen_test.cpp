#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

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
