#pragma once
// Text of the editor: the two embedded fonts and their shared glyph atlas,
// and the layout that turns a string into placed glyphs.
//
// A font description is JSON: {"lineHeight", "ascender", "descender",
// "glyphs": [[code point, advance, x0, y0, x1, y1, offset x, offset y], ...]}
// (other members ignored). Lengths are in em; the box (x0, y0)-(x1, y1) is in
// atlas pixels and includes the distance field's margin; the offset places
// the box's top-left corner relative to the pen on the baseline (y down).
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorvik::gui::text {

// The atlas: multi-channel signed distance field, median of R, G, B is the
// distance (0.5 on the outline, larger inside), rendered at kPixelsPerEm with
// a distance range of kDistanceRange pixels.
static constexpr float kPixelsPerEm = 24.0f;
static constexpr float kDistanceRange = 3.0f;
static constexpr uint32_t kAtlasSize = 288;
static constexpr size_t kFontCount = 2;

struct GlyphData {
    std::array<uint16_t, 4> box{};  // x0, y0, x1, y1 in atlas pixels
    float offset_x = 0;              // em
    float offset_y = 0;              // em, negative above the baseline
    float advance = 0;               // em
};

struct FontData {
    std::unordered_map<char32_t, GlyphData> glyphs;
    float line_height = 0;  // em
    float ascender = 0;     // em
    float descender = 0;    // em
};

// Parses one font description. A schema error is returned as its message; a
// code point that is not a Unicode scalar value stops the program.
std::expected<FontData, std::string> parse_font(std::string_view json);

// The two embedded fonts [regular, bold], parsed once per process on first use.
const std::array<FontData, kFontCount>& get_data();

// The embedded files.
std::string_view font_description(size_t font);
std::span<const uint8_t> atlas_webp();

struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes per pixel
};
std::optional<RgbImage> decode_rgb(std::span<const uint8_t> webp);
// The embedded atlas in 8-bit RGB; a failure to decode it stops the program.
RgbImage decode_atlas();

struct TextOptions {
    float x = 0;  // anchor, UI units
    float y = 0;
    float max_width = std::numeric_limits<float>::infinity();
    float max_height = std::numeric_limits<float>::infinity();  // not used by the layout
    float rotation = 0;  // degrees, clockwise on the screen
    float size = 1;      // UI units per em
    // 0 text top at the anchor, 1 first baseline, 2 block centre,
    // 3 last line's descender, 4 last baseline (anything else: as 0).
    uint8_t align_v = 0;
    uint8_t align_h = 0;  // 0 left, 1 centre, 2 right (anything else: left)
    uint8_t font = 0;     // 0 regular, 1 bold
};

// Break classes of a glyph.
static constexpr uint8_t kBreakLine = 0;         // line feed
static constexpr uint8_t kBreakOpportunity = 1;  // white space: the line may end here
static constexpr uint8_t kBreakNever = 2;

struct TextGlyph {
    uint32_t line = 0;
    float x = 0, y = 0;  // box top-left corner, UI units
    float w = 0, h = 0;  // box size in atlas pixels times the font size
    std::array<uint16_t, 4> box{};
    float advance = 0;  // em
    char32_t ch = 0;
    uint8_t brk = kBreakNever;
};

struct Rect {
    float x0, y0, x1, y1;
};

// The smallest rectangle holding both.
Rect unite(const Rect& a, const Rect& b);

// (sine, cosine) of a rotation in degrees.
std::pair<float, float> sin_cos(float degrees);

// Places the glyphs of a UTF-8 string: glyph lookup (missing characters take
// the space's glyph, control characters other than white space vanish), line
// breaking at line feeds and, past max_width, at the last white space of the
// line (which is dropped), alignment and rotation about the anchor.
std::vector<TextGlyph> layout(std::string_view text, const TextOptions& options);
// The same into `glyphs` (cleared first), whose storage is reused.
void layout(std::string_view text, const TextOptions& options, std::vector<TextGlyph>& glyphs);
// The same into storage the calling thread keeps from one call to the next,
// so that a steady frame's texts allocate nothing; the glyphs last until the
// thread's next call.
std::span<const TextGlyph> layout_scratch(std::string_view text, const TextOptions& options);

// The axis-aligned rectangle of a glyph box (w, h in atlas pixels times the
// size) rotated about its top-left corner (x, y).
Rect box_bounds(float x, float y, float w, float h, float sine, float cosine);

// The rectangle of all glyph boxes of the text, in UI units. A text without
// glyphs gives the empty rectangle at the anchor.
Rect text_measure(std::string_view text, const TextOptions& options);

// Shrinking a text to the room it has. Laid out without a width limit, every
// length of a text grows in proportion to its size about the point that stays
// put (the anchor, or the anchor and a fixed gap before the text), so one
// measurement gives the scale: `shrink_factor` is the factor that brings a
// text ending at `end` back to `right`, or 1 when it already ends there or
// before. `fit_size` is the size at which `text` laid out with `options`
// (unrotated) ends at `right` (up to rounding), or the options' own size when
// it ends there or before.
float shrink_factor(float origin, float end, float right);
float fit_size(std::string_view text, const TextOptions& options, float right);

}  // namespace zorvik::gui::text
