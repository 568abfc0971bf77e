/*
 * Reads the embedded JSON font descriptions into FontData, the three line metrics plus a glyph map
 * keyed by code point, and decodes the embedded WebP glyph atlas to RGB. A description is either
 * an object with the four members of kMembers or a four-element array in that order. Parsing
 * reports errors as strings through std::expected. get_data parses every font once, on its first
 * call, and aborts through zorvik::fatal if any description fails.
 */
#include <string>

#include <nlohmann/json.hpp>
#include <webp/decode.h>

#include "zorvik/fatal.h"
#include "zorvik/gui/text.h"

namespace zorvik::gui::text {

namespace embedded {
// Raw embedded blobs with their byte sizes; the font descriptions are viewed as text, the atlas as
// bytes.
extern const unsigned char font0[];
extern const std::size_t font0_size;
extern const unsigned char font1[];
extern const std::size_t font1_size;
extern const unsigned char atlas[];
extern const std::size_t atlas_size;
}  // namespace embedded

namespace {

using Json = nlohmann::json;

// The members read, in the order of the array form.
static constexpr std::array<std::string_view, 4> kMembers = {"lineHeight", "ascender", "descender", "glyphs"};
// A glyph entry is [code, advance, four u16 box values, offset x, offset y].
static constexpr size_t kGlyphFields = 8;

std::string invalid_type(const Json& v, std::string_view expected) {
    return "invalid type: " + std::string(v.type_name()) + ", expected " + std::string(expected);
}

// Any JSON number is accepted, integers included; it is read as double and narrowed to float.
std::expected<float, std::string> read_f32(const Json& v) {
    if (!v.is_number()) return std::unexpected(invalid_type(v, "f32"));
    return float(v.get<double>());
}

template <typename T>
std::expected<T, std::string> read_unsigned(const Json& v, std::string_view name) {
    // A negative integer gets "invalid value" rather than "invalid type"; a float such as 3.0 is
    // not an integer and falls to the type error below.
    if (v.is_number_integer() && !v.is_number_unsigned())
        return std::unexpected("invalid value: integer `" + v.dump() + "`, expected " + std::string(name));
    if (!v.is_number_unsigned()) return std::unexpected(invalid_type(v, name));
    const uint64_t n = v.get<uint64_t>();
    // Range check for the target type: 70000 for u16 gives the same "invalid value" message as a
    // negative.
    if (n > std::numeric_limits<T>::max())
        return std::unexpected("invalid value: integer `" + v.dump() + "`, expected " + std::string(name));
    return T(n);
}

bool is_scalar_value(uint32_t c) { return c <= 0x10ffff && (c < 0xd800 || c > 0xdfff); }

std::expected<void, std::string> read_glyphs(const Json& v, FontData& font) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    for (const Json& g : v) {
        if (!g.is_array()) return std::unexpected(invalid_type(g, "a tuple of size 8"));
        if (g.size() != kGlyphFields)
            return std::unexpected("invalid length " + std::to_string(g.size()) + ", expected a tuple of size 8");
        // The code and box are read before advance, so their errors are reported first even though
        // advance is earlier in the array.
        auto code = read_unsigned<uint32_t>(g[0], "u32");
        if (!code) return std::unexpected(code.error());
        GlyphData data;
        for (size_t i = 0; i < 4; ++i) {
            auto c = read_unsigned<uint16_t>(g[2 + i], "u16");
            if (!c) return std::unexpected(c.error());
            data.box[i] = *c;
        }
        auto advance = read_f32(g[1]);
        auto ox = read_f32(g[6]);
        auto oy = read_f32(g[7]);
        // All three floats are read first, then the first failure in the order advance, ox, oy is
        // returned.
        for (auto* f : {&advance, &ox, &oy})
            if (!*f) return std::unexpected(f->error());
        data.advance = *advance;
        data.offset_x = *ox;
        data.offset_y = *oy;
        // An out-of-range or surrogate code point aborts the program instead of returning an
        // error, and only once the rest of its entry has been read.
        if (!is_scalar_value(*code))
            zorvik::fatal("invalid character in a font description: " + std::to_string(*code));
        // A repeated code point replaces the earlier glyph, so the last entry wins.
        font.glyphs.insert_or_assign(char32_t(*code), data);
    }
    return {};
}

}  // namespace

std::expected<FontData, std::string> parse_font(std::string_view text) {
    // The reader keeps the last of repeated keys; a repeated member is an error.
    std::array<bool, kMembers.size()> seen{};
    std::string duplicate;
    // Only keys at depth 1, the members of the top-level object, are counted; the first repeated
    // name is kept for the message, and returning true keeps every value.
    auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1 && parsed.is_string()) {
            for (size_t i = 0; i < kMembers.size(); ++i)
                if (parsed.get_ref<const std::string&>() == kMembers[i]) {
                    if (seen[i] && duplicate.empty()) duplicate = kMembers[i];
                    seen[i] = true;
                }
        }
        return true;
    };
    // With exceptions off, malformed JSON yields a discarded value instead of throwing.
    const Json doc = Json::parse(text, watch, false);
    if (doc.is_discarded()) return std::unexpected(std::string("invalid JSON"));

    std::array<const Json*, kMembers.size()> values{};
    if (doc.is_object()) {
        // Duplicates matter only in the object form; members other than the four are ignored.
        if (!duplicate.empty()) return std::unexpected("duplicate field `" + duplicate + "`");
        for (size_t i = 0; i < kMembers.size(); ++i) {
            auto it = doc.find(kMembers[i]);
            if (it == doc.end()) return std::unexpected("missing field `" + std::string(kMembers[i]) + "`");
            values[i] = &*it;
        }
    } else if (doc.is_array()) {
        if (doc.size() != kMembers.size())
            return std::unexpected("invalid length " + std::to_string(doc.size()) +
                                   ", expected struct FontSchema with 4 elements");
        for (size_t i = 0; i < kMembers.size(); ++i) values[i] = &doc[i];
    } else {
        return std::unexpected(invalid_type(doc, "struct FontSchema"));
    }

    FontData font;
    // The first three members are the metrics in kMembers order; the fourth, glyphs, is read
    // below.
    float* metrics[3] = {&font.line_height, &font.ascender, &font.descender};
    for (size_t i = 0; i < 3; ++i) {
        auto v = read_f32(*values[i]);
        if (!v) return std::unexpected(v.error());
        *metrics[i] = *v;
    }
    if (auto r = read_glyphs(*values[3], font); !r) return std::unexpected(r.error());
    return font;
}

std::string_view font_description(size_t font) {
    // Any index other than 0 selects the second description.
    if (font == 0) return {reinterpret_cast<const char*>(embedded::font0), embedded::font0_size};
    return {reinterpret_cast<const char*>(embedded::font1), embedded::font1_size};
}

std::span<const uint8_t> atlas_webp() { return {embedded::atlas, embedded::atlas_size}; }

const std::array<FontData, kFontCount>& get_data() {
    // A function-local static, so the parsing runs once and later calls return the same array.
    static const std::array<FontData, kFontCount> fonts = [] {
        std::array<FontData, kFontCount> out;
        for (size_t i = 0; i < kFontCount; ++i) {
            auto font = parse_font(font_description(i));
            if (!font) zorvik::fatal("called `Result::unwrap()` on an `Err` value: " + font.error());
            out[i] = std::move(*font);
        }
        return out;
    }();
    return fonts;
}

std::optional<RgbImage> decode_rgb(std::span<const uint8_t> webp) {
    int w = 0, h = 0;
    // WebPDecodeRGB gives 3 bytes per pixel; a 2 by 3 image copies 18 bytes before the decoder's
    // buffer is freed with WebPFree.
    uint8_t* pixels = WebPDecodeRGB(webp.data(), webp.size(), &w, &h);
    if (pixels == nullptr) return std::nullopt;
    RgbImage image{uint32_t(w), uint32_t(h), std::vector<uint8_t>(pixels, pixels + size_t(w) * size_t(h) * 3)};
    WebPFree(pixels);
    return image;
}

RgbImage decode_atlas() {
    auto image = decode_rgb(atlas_webp());
    if (!image) zorvik::fatal("cannot decode the glyph atlas");
    return std::move(*image);
}

}  // namespace zorvik::gui::text
