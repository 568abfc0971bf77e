// The editor's colour glide in OKLab, the packing into brush bytes and the
// palettes the generator glides to.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>
#include <limits>

#include "egl_context.h"
#include "ui/style.h"
#include "widget_frames.h"

using namespace pemrix::ui;
using style::Color;

namespace {

// OKLab as published (linear sRGB to LMS, cube roots, to Lab, and back), in
// double precision.
using D3 = std::array<double, 3>;
// sRGB decode to linear light, and enc its inverse; enc(0.2³ = 0.008) = 1.055·0.008^(1/2.4) −
// 0.055 ≈ 0.0861.
double lin(double c) { return c >= 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
double enc(double x) { return x >= 0.0031308 ? 1.055 * std::pow(x, 1.0 / 2.4) - 0.055 : 12.92 * x; }
// Only the three colour channels enter Lab; alpha is handled apart in reference_step.
D3 lab(const Color& c) {
    const double r = lin(c[0]), g = lin(c[1]), b = lin(c[2]);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
// Inverse of lab: cube the LMS values, then encode each linear channel back to sRGB.
D3 rgb(const D3& p) {
    const double l = std::pow(p[0] + 0.3963377774 * p[1] + 0.2158037573 * p[2], 3.0);
    const double m = std::pow(p[0] - 0.1055613458 * p[1] - 0.0638541728 * p[2], 3.0);
    const double s = std::pow(p[0] - 0.0894841775 * p[1] - 1.2914855480 * p[2], 3.0);
    return {enc(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            enc(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            enc(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}
// One glide step moves 0.2 of the way in Lab for colour and 0.2 of the way in plain value for
// alpha.
Color reference_step(const Color& from, const Color& to) {
    const D3 a = lab(from), b = lab(to);
    const D3 c = rgb({a[0] + (b[0] - a[0]) * 0.2, a[1] + (b[1] - a[1]) * 0.2, a[2] + (b[2] - a[2]) * 0.2});
    return {float(c[0]), float(c[1]), float(c[2]), float(from[3] + (to[3] - from[3]) * 0.2)};
}

// Absolute tolerance on each of the four channels separately.
void expect_near(const Color& got, const Color& want, float tol, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " channel " << i;
}

}  // namespace

TEST(Style, GlideMovesAFifthOfTheOkLabDistance) {
    const struct {
        const char* name;
        Color from, to;
    } cases[] = {
        {"white to dark/clean foreground", {1, 1, 1, 1}, {0.85f, 0.87f, 0.9f, 1}},
        {"black to dark/clean background", {0, 0, 0, 1}, {0.04f, 0.04f, 0.04f, 1}},
        {"black to white", {0, 0, 0, 1}, {1, 1, 1, 1}},
        {"grey to red, alpha too", {0.5f, 0.5f, 0.5f, 0.0f}, {0.95f, 0.2f, 0.2f, 1.0f}},
        {"light fuzz to dark fuzz", {0.4f, 0.13f, 0.8f, 1}, {0.08f, 0.04f, 0.13f, 1}},
    };
    // The tolerance 2e-4 covers the single-precision arithmetic of lerp_oklab against this double
    // reference.
    for (const auto& c : cases) expect_near(style::lerp_oklab(c.from, c.to), reference_step(c.from, c.to), 2e-4f, c.name);

    // Black to white: a fifth of the OKLab lightness is (0.2)^3 in linear light,
    // about 0.086 encoded, far from a fifth of the RGB way.
    EXPECT_NEAR(style::lerp_oklab({0, 0, 0, 1}, {1, 1, 1, 1})[0], 0.0861f, 1e-3f);
    // A target equal to the colour keeps it.
    const Color c{0.48f, 0.6f, 0.82f, 1.0f};
    // A glide from a colour to itself must return that colour, up to float rounding through Lab
    // and back.
    expect_near(style::lerp_oklab(c, c), c, 1e-5f, "fixed point");
}

TEST(Style, PackingIsGammaOver2Point2Truncated) {
    // Bytes are trunc(c^(1/2.2)·255) after clamping: 0.93 gives 246.7, truncated to 246 not
    // rounded to 247; 0.04 gives 59.03, so 59; 0.5 gives 186.08, so 186. NaN packs to 0 and
    // infinity to 255.
    const std::pair<float, uint8_t> cases[] = {
        {1.0f, 255}, {0.93f, 246}, {0.04f, 59}, {0.0f, 0}, {0.5f, 186}, {1.5f, 255}, {-0.2f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255},
    };
    // Alpha passes through the same curve as the colour channels.
    for (const auto& [c, byte] : cases) {
        const auto b = style::pack({c, c, c, c});
        EXPECT_EQ(b.r, byte) << c;
        EXPECT_EQ(b.a, byte) << c;
    }
    // Channels stay in order red, green, blue, alpha.
    const auto b = style::pack({1.0f, 0.0f, 0.04f, 0.93f});
    EXPECT_EQ((std::array{b.r, b.g, b.b, b.a}), (std::array<uint8_t, 4>{255, 0, 59, 246}));
}

TEST(Style, GeneratorSettlesOnTheSchemeAndCharacterPalette) {
    // The distortion index picks the character palette. Simple ignores it, and an index past the
    // last character (9) reads as Clean.
    struct Case {
        const char* name;
        UiStyle style;
        uint8_t distortion;
        Color background, foreground;
    };
    const Case cases[] = {
        {"dark clean", UiStyle::Dark, 0, {0.04f, 0.04f, 0.04f, 1}, {0.85f, 0.87f, 0.9f, 1}},
        {"light heavy", UiStyle::Light, 2, {0.95f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}},
        {"dark fold", UiStyle::Dark, 6, {0.08f, 0.08f, 0.15f, 1}, {0.55f, 0.55f, 0.65f, 1}},
        {"simple ignores heavy", UiStyle::Simple, 2, {0.04f, 0.04f, 0.04f, 1}, {0.82f, 0.84f, 0.87f, 1}},
        {"past the last character reads clean", UiStyle::Light, 9, {0.93f, 0.95f, 1.0f, 1}, {0.15f, 0.16f, 0.2f, 1}},
    };
    for (const Case& c : cases) {
        style::ColorGenerator g;
        // The first tick is one glide step from white on black.
        const auto [bg1, fg1] = g.tick(c.style, c.distortion);
        expect_near(g.background, reference_step({0, 0, 0, 1}, c.background), 2e-4f, c.name);
        expect_near(g.foreground, reference_step({1, 1, 1, 1}, c.foreground), 2e-4f, c.name);
        // The brushes tick returns are the stored colours packed.
        EXPECT_EQ(bg1, style::pack(g.background)) << c.name;
        EXPECT_EQ(fg1, style::pack(g.foreground)) << c.name;
        // At a fifth per tick, 81 ticks leave about 0.8^81 ≈ 1e-8 of the distance, so only
        // rounding remains within 2e-3.
        for (int i = 0; i < 80; ++i) g.tick(c.style, c.distortion);
        expect_near(g.background, c.background, 2e-3f, c.name);
        expect_near(g.foreground, c.foreground, 2e-3f, c.name);
    }
}

// Every glide ends exactly on its target, so the settled brushes are the
// packed palette byte for byte (white packs to 255, not 254). One generator
// glides through every scheme and character in turn, from the editor's
// opening white on black; expected bytes are trunc(c^(1/2.2)·255) of the
// palette's decimals.
TEST(Style, EveryGlideSettlesOnThePackedPalette) {
    struct Row {
        const char* character;
        std::array<double, 3> light_bg, light_fg, dark_bg, dark_fg;
    };
    // Indexed by the distortion value 0 to 6; the order must match the generator's character
    // order.
    const Row rows[] = {
        {"Clean", {0.93, 0.95, 1.0}, {0.15, 0.16, 0.2}, {0.04, 0.04, 0.04}, {0.85, 0.87, 0.9}},
        {"Subtle", {0.48, 0.6, 0.82}, {1.0, 1.0, 1.0}, {0.04, 0.08, 0.16}, {0.48, 0.6, 0.82}},
        {"Heavy", {0.95, 0.2, 0.2}, {1.0, 1.0, 1.0}, {0.08, 0.03, 0.03}, {0.95, 0.3, 0.3}},
        {"Warm", {0.92, 0.55, 0.25}, {1.0, 1.0, 1.0}, {0.1, 0.05, 0.03}, {0.95, 0.6, 0.34}},
        {"Fuzz", {0.4, 0.13, 0.8}, {1.0, 1.0, 1.0}, {0.08, 0.04, 0.13}, {0.75, 0.34, 0.95}},
        {"Chew", {0.6, 0.4, 0.8}, {1.0, 1.0, 1.0}, {0.07, 0.06, 0.14}, {0.65, 0.45, 0.85}},
        {"Fold", {0.45, 0.45, 0.55}, {1.0, 1.0, 1.0}, {0.08, 0.08, 0.15}, {0.55, 0.55, 0.65}},
    };
    const std::array<double, 3> simple_bg{0.04, 0.04, 0.04}, simple_fg{0.82, 0.84, 0.87};
    // The same formula pack uses, applied to the palette's decimals in double precision. Alpha is
    // 255 because every palette is opaque.
    const auto packed = [](const std::array<double, 3>& c) {
        auto byte = [](double v) { return int(std::trunc(std::pow(v, 1.0 / 2.2) * 255.0)); };
        return std::array<int, 4>{byte(c[0]), byte(c[1]), byte(c[2]), 255};
    };
    const auto bytes = [](const zorvik::gui::BrushSolid& b) { return std::array<int, 4>{b.r, b.g, b.b, b.a}; };

    // A single generator carries over: each glide starts from the previous palette, not from white
    // on black. With 150 ticks each, exact bytes need the glide to land on its target rather than
    // approach it.
    style::ColorGenerator g;
    for (const UiStyle st : {UiStyle::Light, UiStyle::Dark, UiStyle::Simple}) {
        for (uint8_t d = 0; d < 7; ++d) {
            const Row& row = rows[d];
            // Simple uses one palette for every character.
            const auto& bg = st == UiStyle::Light ? row.light_bg : st == UiStyle::Dark ? row.dark_bg : simple_bg;
            const auto& fg = st == UiStyle::Light ? row.light_fg : st == UiStyle::Dark ? row.dark_fg : simple_fg;
            std::pair<zorvik::gui::BrushSolid, zorvik::gui::BrushSolid> got;
            for (int i = 0; i < 150; ++i) got = g.tick(st, d);
            const char* name = st == UiStyle::Light ? "Light" : st == UiStyle::Dark ? "Dark" : "Simple";
            EXPECT_EQ(bytes(got.first), packed(bg)) << name << " " << row.character << " background";
            EXPECT_EQ(bytes(got.second), packed(fg)) << name << " " << row.character << " foreground";
        }
    }
}

// The ramp drawn into a cleared transparent frame with opaque white: the
// alpha byte holds smoothstep(t), t = (y − y0)/(y1 − y0) at pixel centres.
TEST(Style, FadeinRampsEitherWayOverTheSameRows) {
    // The ramp covers rows 0 to 129. Rows 130 to 159 are there to prove nothing is drawn below the
    // ramp.
    constexpr int kWidth = 8, kHeight = 160;
    tessaline::testing::EglContext egl(kWidth, kHeight);
    ASSERT_EQ(egl.error(), "");
    tessaline::opengl::OpenGl renderer(egl.loader(), false);
    widget_test::Frames input(&renderer);
    input.engine.window_size = {float(kWidth), float(kHeight)};
    const zorvik::gui::BrushSolid white{255, 255, 255, 255};

    uint64_t pixels = 0;  // the renderer's count of the pass's pixels
    auto alpha_rows = [&](float y0, float y1) {
        // A transparent clear makes the alpha byte read back exactly the ramp's own alpha.
        egl.clear_color(0.0f, 0.0f, 0.0f, 0.0f);
        renderer.begin_pass(kWidth, kHeight);
        input.frame([&] { style::fadein(white, y0, y1); });
        pixels = renderer.end_pass().pixels;
        const auto px = egl.read_pixels();
        std::vector<int> rows;
        // The middle column's alpha channel, one value per row.
        for (int y = 0; y < kHeight; ++y) rows.push_back(px[size_t(y * kWidth + kWidth / 2)][3]);
        return rows;
    };
    auto expected = [](float y0, float y1, int row) {
        // Worked example: from 130 to 0, row 65 gives t = (65.5 − 130)/−130 ≈ 0.496 and about 126;
        // from 0 to 130 it gives t ≈ 0.504 and about 129.
        const double t = std::clamp((row + 0.5 - y0) / (y1 - y0), 0.0, 1.0);
        return 255.0 * t * t * (3.0 - 2.0 * t);
    };
    // Swapping y0 and y1 reverses the ramp's direction but not which rows it covers.
    for (const auto& [y0, y1] : {std::pair{130.0f, 0.0f}, std::pair{0.0f, 130.0f}}) {
        const std::vector<int> rows = alpha_rows(y0, y1);
        for (int row : {0, 1, 30, 65, 100, 128, 129})
            EXPECT_NEAR(rows[size_t(row)], expected(y0, y1, row), 1.5) << y0 << "→" << y1 << " row " << row;
        for (int row = 130; row < kHeight; ++row) EXPECT_EQ(rows[size_t(row)], 0) << y0 << "→" << y1 << " row " << row;
        // 8 columns times 130 rows: the pass draws only the rectangle between the two edges,
        // whichever way they run.
        EXPECT_EQ(pixels, uint64_t(kWidth * 130)) << y0 << "→" << y1;
    }
    // No height, nothing drawn.
    for (int a : alpha_rows(40.0f, 40.0f)) EXPECT_EQ(a, 0);
}
