#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "font_reference.h"
#include "zorvik/gui/text.h"

namespace text = zorvik::gui::text;
namespace ref = font_reference;

namespace {

constexpr float kTol = 1e-3f;
constexpr float kLineHeight = 1.25f;  // em, as in the descriptions
constexpr float kAscender = -1.0f;
constexpr float kDescender = 0.25f;

text::TextOptions options(float size, uint8_t align_v = 1, uint8_t align_h = 0, float max_width = INFINITY) {
    text::TextOptions o;
    o.x = 10;
    o.y = 20;
    o.size = size;
    o.align_v = align_v;
    o.align_h = align_h;
    o.max_width = max_width;
    return o;
}

// Sum of advances (em) of the given characters.
float advance(std::u32string_view s, int font = 0) {
    float sum = 0;
    for (char32_t c : s) sum += ref::glyph(c, font).advance;
    return sum;
}

std::u32string chars(const std::vector<text::TextGlyph>& glyphs) {
    std::u32string s;
    for (const auto& g : glyphs) s += g.ch;
    return s;
}
std::vector<uint32_t> lines(const std::vector<text::TextGlyph>& glyphs) {
    std::vector<uint32_t> l;
    for (const auto& g : glyphs) l.push_back(g.line);
    return l;
}

// The pen position of a placed glyph (unrotated), undoing its offset.
float pen_x(const text::TextGlyph& g, const text::TextOptions& o, int font = 0) {
    return g.x - o.x - ref::glyph(g.ch, font).offset_x * o.size;
}
float baseline(const text::TextGlyph& g, const text::TextOptions& o, int font = 0) {
    return g.y - o.y - ref::glyph(g.ch, font).offset_y * o.size;
}

}  // namespace

TEST(TextMeasure, UnionOfGlyphBoxesFromTheDescriptions) {
    struct Case {
        std::u32string s;
        int font;
    };
    for (const Case& c : {Case{U"Hi", 0}, Case{U"pemrix", 0}, Case{U"A b!", 1}, Case{U"\u2665", 1}}) {
        std::string utf8;
        for (char32_t ch : c.s) utf8 += ch == 0x2665 ? std::string("\xe2\x99\xa5") : std::string(1, char(ch));
        SCOPED_TRACE(utf8);
        text::TextOptions o = options(10);
        o.font = uint8_t(c.font);
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY, pen = 0;
        for (char32_t ch : c.s) {
            const ref::Glyph& g = ref::glyph(ch, c.font);
            const float left = o.x + pen + g.offset_x * o.size, top = o.y + g.offset_y * o.size;
            x0 = std::min(x0, left);
            y0 = std::min(y0, top);
            x1 = std::max(x1, left + (g.x1 - g.x0) / 24 * o.size);
            y1 = std::max(y1, top + (g.y1 - g.y0) / 24 * o.size);
            pen += g.advance * o.size;
        }
        const text::Rect r = text::text_measure(utf8, o);
        EXPECT_NEAR(r.x0, x0, kTol);
        EXPECT_NEAR(r.y0, y0, kTol);
        EXPECT_NEAR(r.x1, x1, kTol);
        EXPECT_NEAR(r.y1, y1, kTol);
    }
}

// A text laid out past the limit shrinks until its right end, from the
// descriptions' glyph boxes, sits on the limit; one that fits keeps its size.
// The longest line of several decides.
TEST(TextMeasure, FitSizeEndsTheTextAtTheLimit) {
    struct Case {
        std::string s;
        int font;
        float size, right;
    };
    for (const Case& c : {Case{"pemrix", 1, 42, 150}, Case{"pemrix", 1, 10, 150}, Case{"ab\nlonger line", 0, 9, 60},
                          Case{"one line", 0, 13, 30}}) {
        SCOPED_TRACE(c.s);
        text::TextOptions o = options(c.size);
        o.font = uint8_t(c.font);
        // The right end of the widest line in em: pen plus the box's offset and width.
        float end = 0, pen = 0;
        for (char ch : c.s) {
            if (ch == '\n') {
                pen = 0;
                continue;
            }
            const ref::Glyph& g = ref::glyph(char32_t(ch), c.font);
            end = std::max(end, pen + g.offset_x + (g.x1 - g.x0) / 24);
            pen += g.advance;
        }
        const float expected = std::min(c.size, (c.right - o.x) / end);
        EXPECT_NEAR(text::fit_size(c.s, o, c.right), expected, 1e-4f * c.size);
        o.size = text::fit_size(c.s, o, c.right);
        EXPECT_LE(text::text_measure(c.s, o).x1, c.right + 1e-3f);
    }
}

TEST(TextMeasure, TextWithoutGlyphsIsEmptyAtTheAnchor) {
    for (const std::string& s : {std::string(), std::string("\x07\x01\x7f", 3)}) {
        EXPECT_TRUE(text::layout(s, options(10)).empty());
        const text::Rect r = text::text_measure(s, options(10));
        EXPECT_EQ(std::vector({r.x0, r.y0, r.x1, r.y1}), std::vector({10.f, 20.f, 10.f, 20.f}));
    }
}

TEST(TextMeasure, RotationTurnsTheRectangleAboutTheAnchor) {
    text::TextOptions o = options(12, 0);
    const text::Rect flat = text::text_measure("Rotate", o);
    o.rotation = 90;
    const text::Rect turned = text::text_measure("Rotate", o);
    // (x, y) -> (-y, x) relative to the anchor.
    EXPECT_NEAR(turned.x0, o.x - (flat.y1 - o.y), kTol);
    EXPECT_NEAR(turned.x1, o.x - (flat.y0 - o.y), kTol);
    EXPECT_NEAR(turned.y0, o.y + (flat.x0 - o.x), kTol);
    EXPECT_NEAR(turned.y1, o.y + (flat.x1 - o.x), kTol);
}

TEST(TextLayout, BoxBounds) {
    // A 48 x 24 box (2 x 1 units at 24 pixels per unit) at (5, 7).
    struct Case {
        float degrees;
        text::Rect want;
    };
    for (const Case& c : {Case{0, {5, 7, 7, 8}}, Case{90, {4, 7, 5, 9}}, Case{180, {3, 6, 5, 7}},
                          Case{45, {5 - std::sqrt(0.5f), 7, 5 + 2 * std::sqrt(0.5f), 7 + 3 * std::sqrt(0.5f)}}}) {
        const auto [s, co] = text::sin_cos(c.degrees);
        const text::Rect r = text::box_bounds(5, 7, 48, 24, s, co);
        EXPECT_NEAR(r.x0, c.want.x0, kTol) << c.degrees;
        EXPECT_NEAR(r.y0, c.want.y0, kTol) << c.degrees;
        EXPECT_NEAR(r.x1, c.want.x1, kTol) << c.degrees;
        EXPECT_NEAR(r.y1, c.want.y1, kTol) << c.degrees;
    }
}

TEST(TextLayout, LineFeedStartsALineOneLineHeightLower) {
    const auto o = options(10);
    const auto g = text::layout("ab\ncd", o);
    EXPECT_EQ(chars(g), U"abcd");
    EXPECT_EQ(lines(g), (std::vector<uint32_t>{0, 0, 1, 1}));
    EXPECT_NEAR(baseline(g[0], o), 0, kTol);
    EXPECT_NEAR(baseline(g[2], o), kLineHeight * 10, kTol);
    EXPECT_NEAR(pen_x(g[2], o), 0, kTol);
    EXPECT_NEAR(pen_x(g[3], o), advance(U"c") * 10, kTol);
    EXPECT_NEAR(g[0].w, (ref::glyph('a').x1 - ref::glyph('a').x0) * 10, kTol);
}

TEST(TextLayout, WrapsAtTheLastBreakOpportunity) {
    const float size = 10;
    // The first word and the separator fit, both words do not.
    const float limit = (advance(U"ab ") + advance(U"c") / 2) * size;
    for (const char* sep : {" ", "\t", "\r"}) {
        SCOPED_TRACE(int(sep[0]));
        const std::string s = std::string("ab") + sep + "cd";
        // Right alignment shows each line's width: the separator is not in it.
        const auto o = options(size, 1, 2, limit);
        const auto g = text::layout(s, o);
        EXPECT_EQ(chars(g), U"abcd");
        EXPECT_EQ(lines(g), (std::vector<uint32_t>{0, 0, 1, 1}));
        EXPECT_NEAR(pen_x(g[0], o), -advance(U"ab") * size, kTol);
        EXPECT_NEAR(pen_x(g[2], o), -advance(U"cd") * size, kTol);
        EXPECT_NEAR(baseline(g[2], o), kLineHeight * size, kTol);
    }
    // A word longer than the line breaks between characters; the first glyph of a line always stays.
    const auto g = text::layout("abcdef", options(size, 1, 0, (advance(U"abc") + 0.01f) * size));
    EXPECT_EQ(lines(g), (std::vector<uint32_t>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(lines(text::layout("abc", options(size, 1, 0, 0.1f))), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(TextLayout, WhiteSpaceWithoutAGlyphDrawsAsASpace) {
    const ref::Glyph& space = ref::glyph(U' ');
    const float size = 10;
    // No-break space: never a break, kept and drawn as a space; the line breaks inside the word instead.
    const float limit = (advance(U"ab ") + advance(U"c") / 2) * size;
    const auto nb = text::layout("ab\u00a0cd", options(size, 1, 0, limit));
    EXPECT_EQ(chars(nb), U"ab\u00a0cd");
    EXPECT_EQ(lines(nb), (std::vector<uint32_t>{0, 0, 0, 1, 1}));
    EXPECT_EQ(nb[2].brk, text::kBreakNever);
    // Tab, carriage return, a character without a glyph and a malformed byte take the space's glyph.
    const auto g = text::layout("a\t\r\u00e9\xff", options(size));
    EXPECT_EQ(chars(g), U"a\t\r\u00e9\ufffd");
    for (size_t i : {2u, 3u, 4u}) EXPECT_EQ(g[i].advance, space.advance);
    for (size_t i : {1u, 2u, 3u, 4u}) {
        EXPECT_EQ(g[i].box, (std::array<uint16_t, 4>{0, 0, 0, 0}));
        EXPECT_NEAR(pen_x(g[i], options(size)), (ref::glyph('a').advance + float(i - 1) * space.advance) * size, kTol);
    }
    EXPECT_EQ(g[1].brk, text::kBreakOpportunity);
    EXPECT_EQ(g[3].brk, text::kBreakNever);
    EXPECT_EQ(text::layout("\u2003", options(size))[0].brk, text::kBreakOpportunity);  // em space
}

TEST(TextLayout, HorizontalAlignmentUsesEachLinesAdvances) {
    const float size = 8;
    // Trailing spaces before a line feed count in the width.
    struct Case {
        uint8_t align;
        float first, second;  // pen x of each line's first glyph, in em
    };
    const float w0 = advance(U"ab  "), w1 = advance(U"xyz");
    for (const Case& c : {Case{0, 0, 0}, Case{1, -w0 / 2, -w1 / 2}, Case{2, -w0, -w1}, Case{7, 0, 0}}) {
        const auto o = options(size, 1, c.align);
        const auto g = text::layout("ab  \nxyz", o);
        ASSERT_EQ(chars(g), U"ab  xyz");
        EXPECT_NEAR(pen_x(g[0], o), c.first * size, kTol) << int(c.align);
        EXPECT_NEAR(pen_x(g[4], o), c.second * size, kTol) << int(c.align);
    }
}

TEST(TextLayout, VerticalAlignment) {
    const float size = 10;
    const float total = kLineHeight;  // two lines
    struct Case {
        uint8_t align;
        float first;  // first baseline below the anchor, em
    };
    for (const Case& c : {Case{0, -kAscender}, Case{1, 0}, Case{2, -total / 2 + kDescender},
                          Case{3, -total - kDescender}, Case{4, -total}}) {
        const auto o = options(size, c.align);
        const auto g = text::layout("a\nb", o);
        EXPECT_NEAR(baseline(g[0], o), c.first * size, kTol) << int(c.align);
        EXPECT_NEAR(baseline(g[1], o), (c.first + kLineHeight) * size, kTol) << int(c.align);
    }
    // Alignment 4 puts the last baseline on the anchor whatever the line count.
    for (const char* s : {"a", "a\nb", "a\nb\nc", "a\n\n\nb"}) {
        const auto o = options(size, 4);
        EXPECT_NEAR(baseline(text::layout(s, o).back(), o), 0, kTol) << s;
    }
}

TEST(TextLayout, Rotation90AdvancesDownwards) {
    auto o = options(10);
    o.rotation = 90;
    const auto g = text::layout("ab", o);
    const ref::Glyph &a = ref::glyph('a'), &b = ref::glyph('b');
    // Unrotated (px, py) lands at anchor + (-py, px).
    EXPECT_NEAR(g[0].x, o.x - a.offset_y * 10, kTol);
    EXPECT_NEAR(g[0].y, o.y + a.offset_x * 10, kTol);
    EXPECT_NEAR(g[1].x, o.x - b.offset_y * 10, kTol);
    EXPECT_NEAR(g[1].y, o.y + (a.advance + b.offset_x) * 10, kTol);
}
