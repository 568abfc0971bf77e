/*
 * Checks the two committed font descriptions and the WebP atlas against the library's embedded
 * copies, its decoder and its JSON parser. font_reference.h reads the asset files directly and
 * supplies the expected values; each test compares what the library embeds, decodes or parses
 * against them. The asset tests pin the metrics, the glyph set and the box layout inside the 288
 * by 288 atlas. The atlas test samples decoded texels as distance-field medians. The data tests
 * compare the parsed tables field by field and check the schema's error messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include <webp/decode.h>

#include "font_reference.h"
#include "zorvik/gui/text.h"

namespace text = zorvik::gui::text;
namespace ref = font_reference;

TEST(FontAssets, DescriptionsHaveTheFixedMetricsAndAllGlyphs) {
    // The wanted set is the 95 printable ASCII code points 0x20..0x7e plus 0x2665, so 96 in all,
    // which is why each description must list exactly 96 glyph rows.
    std::set<uint32_t> wanted{0x2665};
    for (uint32_t c = 0x20; c <= 0x7e; ++c) wanted.insert(c);
    for (int font = 0; font < 2; ++font) {
        SCOPED_TRACE(font);
        const auto doc = ref::description(font);
        EXPECT_EQ(doc["glyphSize"], 24);
        EXPECT_EQ(doc["glyphRange"], 3);
        EXPECT_EQ(doc["lineHeight"], 1.25);
        EXPECT_EQ(doc["ascender"], -1);
        EXPECT_EQ(doc["descender"], 0.25);
        EXPECT_EQ(doc["underlineOffset"], 0.125);
        EXPECT_EQ(doc["underlineThick"], 0.05);
        // ASSERT here leaves the whole test on a wrong count, because the glyph lookups further
        // down assume the full set is present.
        ASSERT_EQ(doc["glyphs"].size(), 96u);
        std::set<uint32_t> codes;
        for (const auto& g : doc["glyphs"]) {
            // Each row is code point, advance, box x0 y0 x1 y1, offset x, offset y, the order in
            // which font_reference::glyphs reads them into Glyph.
            ASSERT_EQ(g.size(), 8u);
            for (const auto& v : g) EXPECT_TRUE(v.is_number());
            codes.insert(g[0].get<uint32_t>());
        }
        EXPECT_EQ(codes, wanted);
        // The space must exist: glyph() falls back to it for any missing character, and the at('
        // ') there would throw without it.
        const ref::Glyph& space = ref::glyph(U' ', font);
        EXPECT_EQ(std::vector({space.x0, space.y0, space.x1, space.y1}), std::vector({0.f, 0.f, 0.f, 0.f}));
        EXPECT_GT(space.advance, 0.2f);
        // The embedded copy is the committed file, byte for byte.
        EXPECT_EQ(text::font_description(size_t(font)), ref::read_file(font == 0 ? "font0.json" : "font1.json"));
    }
    // Both fonts point the heart at one atlas box, so its rectangle must match exactly across
    // fonts.
    const ref::Glyph &h0 = ref::glyph(0x2665, 0), &h1 = ref::glyph(0x2665, 1);
    EXPECT_EQ(std::vector({h0.x0, h0.y0, h0.x1, h0.y1}), std::vector({h1.x0, h1.y0, h1.x1, h1.y1}));
    // The second font is the wider weight.
    float sum0 = 0, sum1 = 0;
    // Sums the advances of a..z in each font; the comma operator lets one loop body update both
    // totals.
    for (char32_t c = U'a'; c <= U'z'; ++c) sum0 += ref::glyph(c, 0).advance, sum1 += ref::glyph(c, 1).advance;
    // Requires font 1 to be at least 3% wider, e.g. sum0 = 13.0 needs sum1 > 13.39.
    EXPECT_GT(sum1, sum0 * 1.03f);
}

// The space is skipped because its box is all zero; every other box must have positive size and
// end within the 288-texel atlas edge.
TEST(FontAssets, GlyphBoxesLieInsideTheAtlasWithoutOverlap) {
    struct Box {
        float x0, y0, x1, y1;
        // The defaulted <=> orders boxes member by member, so std::set collapses identical
        // rectangles into one entry.
        auto operator<=>(const Box&) const = default;
    };
    std::set<Box> boxes;  // the shared heart appears once
    for (int font = 0; font < 2; ++font)
        for (const auto& [code, g] : ref::glyphs(font))
            if (code != U' ') {
                EXPECT_LT(g.x0, g.x1);
                EXPECT_LT(g.y0, g.y1);
                EXPECT_LE(g.x1, 288.f);
                EXPECT_LE(g.y1, 288.f);
                boxes.insert({g.x0, g.y0, g.x1, g.y1});
            }
    // Each font has 95 non-space glyphs, and the heart's shared box is counted once: 95 + 95 - 1 =
    // 189.
    EXPECT_EQ(boxes.size(), 95u + 95u - 1u);
    // Boxes are treated as half-open: two boxes overlap only if their intervals overlap on both
    // axes, so boxes that merely share an edge (a.x1 == b.x0) pass.
    for (auto a = boxes.begin(); a != boxes.end(); ++a)
        for (auto b = std::next(a); b != boxes.end(); ++b)
            EXPECT_FALSE(a->x0 < b->x1 && b->x0 < a->x1 && a->y0 < b->y1 && b->y0 < a->y1)
                << a->x0 << "," << a->y0 << " and " << b->x0 << "," << b->y0;
}

TEST(FontAssets, AtlasIsALosslessRgbWebp) {
    const std::string file = ref::read_file("atlas.webp");
    const auto bytes = text::atlas_webp();
    // The embedded bytes must equal the committed file before its header is inspected.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
    // At least 20 bytes guarantees that the memcmp reads at offsets 0..3 and 8..15 stay in bounds.
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    // Bytes 8..11 are the RIFF form type and 12..15 the first chunk's tag, which for a lossless
    // bitstream is VP8L.
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WEBPVP8L", 8), 0);
    WebPBitstreamFeatures features;
    ASSERT_EQ(WebPGetFeatures(bytes.data(), bytes.size(), &features), VP8_STATUS_OK);
    EXPECT_EQ(features.width, 288);
    EXPECT_EQ(features.height, 288);
    EXPECT_FALSE(features.has_alpha);
    EXPECT_EQ(features.format, 2);  // lossless
}

// The median of a texel's three channels, 0..1.
float median_at(const text::RgbImage& image, uint32_t x, uint32_t y) {
    // Texels are row-major with 3 bytes each, so texel (x, y) starts at (y * width + x) * 3. There
    // is no bounds check, so callers must keep x < width and y < height.
    const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
    // max(min(a,b), min(max(a,b),c)) picks the middle value: for (10, 200, 50) it is max(10,
    // min(200, 50)) = 50, giving 50/255.
    return float(std::max(std::min(p[0], p[1]), std::min(std::max(p[0], p[1]), p[2]))) / 255.f;
}

TEST(FontAtlas, DecodesToPlausibleDistanceFields) {
    const text::RgbImage atlas = text::decode_atlas();
    ASSERT_EQ(atlas.width, 288u);
    ASSERT_EQ(atlas.height, 288u);
    ASSERT_EQ(atlas.rgb.size(), 288u * 288u * 3u);
    for (int font = 0; font < 2; ++font) {
        SCOPED_TRACE(font);
        // Across the middle row of 'O': outside, the ring (inside), the hollow centre.
        const ref::Glyph& o = ref::glyph(U'O', font);
        // The float box corners are truncated to texel indices, and row is the truncated midpoint
        // of the box's vertical extent.
        const uint32_t x0 = uint32_t(o.x0), x1 = uint32_t(o.x1), row = uint32_t(o.y0 + o.y1) / 2;
        // The first and last columns of the box lie outside the glyph, so their median is near
        // zero.
        EXPECT_LT(median_at(atlas, x0, row), 0.02f);
        EXPECT_LT(median_at(atlas, x1 - 1, row), 0.02f);
        // The centre of the O is hollow, so it must fall below the 0.5 edge level.
        EXPECT_LT(median_at(atlas, (x0 + x1) / 2, row), 0.5f);
        float ring = 0;
        // Scanning from the left edge to the centre must cross the ring, where the median rises
        // above 0.7.
        for (uint32_t x = x0; x < (x0 + x1) / 2; ++x) ring = std::max(ring, median_at(atlas, x, row));
        EXPECT_GT(ring, 0.7f);
        // A full stem: the middle of 'l' is inside.
        const ref::Glyph& l = ref::glyph(U'l', font);
        // The midpoint of the l's box lies on its stem, so it must read as inside.
        EXPECT_GT(median_at(atlas, uint32_t(l.x0 + l.x1) / 2, uint32_t(l.y0 + l.y1) / 2), 0.6f);
    }
    // Filtering at a box's edge blends in the neighbouring box's outer ring:
    // every ring is empty in all channels, so nothing bleeds across.
    for (int font = 0; font < 2; ++font)
        for (const auto& [code, g] : ref::glyphs(font)) {
            // The space's box is all zero, so for it both loops run zero times and it counts no
            // stray texels.
            const uint32_t x0 = uint32_t(g.x0), y0 = uint32_t(g.y0), x1 = uint32_t(g.x1), y1 = uint32_t(g.y1);
            // Counts every nonzero channel on the one-texel border of the box, so a single bright
            // texel fails the glyph.
            int stray = 0;
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x)
                    if (x == x0 || y == y0 || x + 1 == x1 || y + 1 == y1)
                        for (int ch = 0; ch < 3; ++ch) stray += atlas.rgb[(size_t(y) * 288 + x) * 3 + ch] != 0;
            EXPECT_EQ(stray, 0) << "code point " << code;
        }
    // An empty span and a 12-byte RIFF header with no chunk must both decode to an empty result
    // rather than an image.
    EXPECT_FALSE(text::decode_rgb(std::span<const uint8_t>()).has_value());
    const uint8_t junk[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    EXPECT_FALSE(text::decode_rgb(junk).has_value());
}

TEST(FontData, EmbeddedFontsParseIntoTheirTables) {
    const auto& fonts = text::get_data();
    // Comparing addresses checks that get_data hands out a reference to the same table every time.
    EXPECT_EQ(&fonts, &text::get_data());  // built once
    for (int font = 0; font < 2; ++font) {
        SCOPED_TRACE(font);
        const text::FontData& f = fonts[size_t(font)];
        EXPECT_EQ(f.line_height, 1.25f);
        EXPECT_EQ(f.ascender, -1.f);
        EXPECT_EQ(f.descender, 0.25f);
        ASSERT_EQ(f.glyphs.size(), 96u);
        for (const auto& [code, g] : ref::glyphs(font)) {
            const text::GlyphData& d = f.glyphs.at(char32_t(code));
            EXPECT_EQ(d.advance, g.advance);
            EXPECT_EQ(d.offset_x, g.offset_x);
            EXPECT_EQ(d.offset_y, g.offset_y);
            // Both sides truncate the reference floats to uint16_t, so the parsed box must hold
            // those truncated corners.
            EXPECT_EQ(d.box, (std::array<uint16_t, 4>{uint16_t(g.x0), uint16_t(g.y0), uint16_t(g.x1), uint16_t(g.y1)}));
        }
    }
}

// The schema accepts either an object with named members or a positional array of exactly four
// elements: lineHeight, ascender, descender, glyphs.
TEST(FontData, SchemaErrors) {
    const std::string glyphs = R"("glyphs":[[32,0.5,0,0,0,0,0,0]])";
    struct Case {
        std::string json;
        std::string error;  // empty: parses
    };
    // Every accepting case uses lineHeight 1.25 and one space glyph with advance 0.5, so the loop
    // below can check those two values for all of them.
    const Case cases[] = {
        {R"({"lineHeight":1.25,"ascender":-1,"descender":0.25,)" + glyphs + "}", ""},
        // Members not read are ignored, even repeated.
        {R"({"glyphSize":24,"glyphSize":24,"lineHeight":1.25,"ascender":-1,"descender":0.25,)" + glyphs + "}", ""},
        {R"([1.25,-1,0.25,[[32,0.5,0,0,0,0,0,0]]])", ""},
        // Only the top-level members count as repeated.
        {R"({"extra":{"lineHeight":2},"lineHeight":1.25,"ascender":-1,"descender":0.25,)" + glyphs + "}", ""},
        {R"([1.25,-1,0.25])", "invalid length 3, expected struct FontSchema with 4 elements"},
        {R"([1.25,-1,0.25,[],1])", "invalid length 5, expected struct FontSchema with 4 elements"},
        {R"({"lineHeight":1.25,"lineHeight":1,"ascender":-1,"descender":0.25,)" + glyphs + "}",
         "duplicate field `lineHeight`"},
        {R"({"lineHeight":1.25,"ascender":-1,"descender":0.25,)" + glyphs + "," + glyphs + "}",
         "duplicate field `glyphs`"},
        {R"({"lineHeight":1.25,"ascender":-1,"descender":0.25})", "missing field `glyphs`"},
        {R"({"lineHeight":"1","ascender":-1,"descender":0.25,)" + glyphs + "}", "expected f32"},
        {R"({"lineHeight":1,"ascender":-1,"descender":0.25,"glyphs":[[32,0.5,0,0,0,0,0]]})",
         "invalid length 7, expected a tuple of size 8"},
        {R"({"lineHeight":1,"ascender":-1,"descender":0.25,"glyphs":[[32,0.5,0,0,65536,0,0,0]]})", "expected u16"},
        {R"({"lineHeight":1,"ascender":-1,"descender":0.25,"glyphs":[[-32,0.5,0,0,0,0,0,0]]})", "expected u32"},
        {R"({"lineHeight":1,)", "invalid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto font = text::parse_font(c.json);
        if (c.error.empty()) {
            ASSERT_TRUE(font.has_value()) << font.error();
            EXPECT_EQ(font->line_height, 1.25f);
            EXPECT_EQ(font->glyphs.at(U' ').advance, 0.5f);
        } else {
            ASSERT_FALSE(font.has_value());
            // Errors are matched as substrings, so a message may carry extra context around the
            // expected text.
            EXPECT_NE(font.error().find(c.error), std::string::npos) << font.error();
        }
    }
}

TEST(FontDataDeathTest, CodePointThatIsNotACharacterStops) {
    // 55296 is 0xD800, the first surrogate, which no char32_t character may hold. Parsing it
    // aborts the process instead of returning an error, so a death test is needed.
    EXPECT_DEATH(text::parse_font(R"([1,-1,0.25,[[55296,0.5,0,0,0,0,0,0]]])"), "invalid character");
}
