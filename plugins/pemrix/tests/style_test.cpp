// The editor's colour glide in OKLab, the packing into brush bytes and the
// palettes the generator glides to.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "ui/style.h"

using namespace pemrix::ui;
using style::Color;

namespace {

// OKLab as published (linear sRGB to LMS, cube roots, to Lab, and back), in
// double precision.
using D3 = std::array<double, 3>;
double lin(double c) { return c >= 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
double enc(double x) { return x >= 0.0031308 ? 1.055 * std::pow(x, 1.0 / 2.4) - 0.055 : 12.92 * x; }
D3 lab(const Color& c) {
    const double r = lin(c[0]), g = lin(c[1]), b = lin(c[2]);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
D3 rgb(const D3& p) {
    const double l = std::pow(p[0] + 0.3963377774 * p[1] + 0.2158037573 * p[2], 3.0);
    const double m = std::pow(p[0] - 0.1055613458 * p[1] - 0.0638541728 * p[2], 3.0);
    const double s = std::pow(p[0] - 0.0894841775 * p[1] - 1.2914855480 * p[2], 3.0);
    return {enc(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            enc(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            enc(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}
Color reference_step(const Color& from, const Color& to) {
    const D3 a = lab(from), b = lab(to);
    const D3 c = rgb({a[0] + (b[0] - a[0]) * 0.2, a[1] + (b[1] - a[1]) * 0.2, a[2] + (b[2] - a[2]) * 0.2});
    return {float(c[0]), float(c[1]), float(c[2]), float(from[3] + (to[3] - from[3]) * 0.2)};
}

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
    for (const auto& c : cases) expect_near(style::lerp_oklab(c.from, c.to), reference_step(c.from, c.to), 2e-4f, c.name);

    // Black to white: a fifth of the OKLab lightness is (0.2)^3 in linear light,
    // about 0.086 encoded, far from a fifth of the RGB way.
    EXPECT_NEAR(style::lerp_oklab({0, 0, 0, 1}, {1, 1, 1, 1})[0], 0.0861f, 1e-3f);
    // A target equal to the colour keeps it.
    const Color c{0.48f, 0.6f, 0.82f, 1.0f};
    expect_near(style::lerp_oklab(c, c), c, 1e-5f, "fixed point");
}

TEST(Style, PackingIsGammaOver2Point2Truncated) {
    const std::pair<float, uint8_t> cases[] = {
        {1.0f, 255}, {0.93f, 246}, {0.04f, 59}, {0.0f, 0}, {0.5f, 186}, {1.5f, 255}, {-0.2f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255},
    };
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
        EXPECT_EQ(bg1, style::pack(g.background)) << c.name;
        EXPECT_EQ(fg1, style::pack(g.foreground)) << c.name;
        for (int i = 0; i < 80; ++i) g.tick(c.style, c.distortion);
        expect_near(g.background, c.background, 2e-3f, c.name);
        expect_near(g.foreground, c.foreground, 2e-3f, c.name);
    }
}
