#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "zorvik/fatal.h"
#include "zorvik/gui/text.h"

namespace zorvik::gui::text {
namespace {

static constexpr char32_t kReplacement = 0xfffd;

// The next code point of a UTF-8 string; each byte of a malformed sequence
// reads as U+FFFD.
char32_t next_char(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t b0 = byte(i);
    size_t n;
    char32_t c, min;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xe0) == 0xc0) {
        n = 2, c = b0 & 0x1f, min = 0x80;
    } else if ((b0 & 0xf0) == 0xe0) {
        n = 3, c = b0 & 0x0f, min = 0x800;
    } else if ((b0 & 0xf8) == 0xf0) {
        n = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + n > s.size()) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (byte(i + k) & 0x3f);
    }
    if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        ++i;
        return kReplacement;
    }
    i += n;
    return c;
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

// General category Cc.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

uint8_t break_class(char32_t c) {
    if (c == '\n') return kBreakLine;
    if (c < 0x80) return c == '\t' || c == 0x0b || c == 0x0c || c == '\r' || c == ' ' ? kBreakOpportunity : kBreakNever;
    if (c == 0xa0) return kBreakNever;
    return is_white_space(c) ? kBreakOpportunity : kBreakNever;
}

// One laid-out line; its width (advances, UI units) places it for the alignment.
struct LineState {
    float width;
};

const FontData& font_at(uint8_t index) {
    if (index >= kFontCount)
        zorvik::fatal("index out of bounds: the len is 2 but the index is " + std::to_string(index));
    return get_data()[index];
}

}  // namespace

std::pair<float, float> sin_cos(float degrees) {
    const float radians = degrees * (std::numbers::pi_v<float> / 180.0f);
    return {std::sin(radians), std::cos(radians)};
}

std::vector<TextGlyph> layout(std::string_view text, const TextOptions& o) {
    std::vector<TextGlyph> glyphs;
    layout(text, o, glyphs);
    return glyphs;
}

std::span<const TextGlyph> layout_scratch(std::string_view text, const TextOptions& o) {
    static thread_local std::vector<TextGlyph> glyphs;
    layout(text, o, glyphs);
    return glyphs;
}

void layout(std::string_view text, const TextOptions& o, std::vector<TextGlyph>& glyphs) {
    const FontData& font = font_at(o.font);

    // Glyphs in text order. Until placement, x and y hold the glyph's offset (em).
    glyphs.clear();
    glyphs.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = next_char(text, i);
        if (is_control(c) && !is_white_space(c)) continue;
        auto it = font.glyphs.find(c);
        if (it == font.glyphs.end()) it = font.glyphs.find(U' ');
        if (it == font.glyphs.end()) zorvik::fatal("no entry found for key");
        const GlyphData& d = it->second;
        glyphs.push_back(TextGlyph{0, d.offset_x, d.offset_y, 0, 0, d.box, d.advance, c, break_class(c)});
    }

    // Lines: a line feed ends one; a glyph that reaches max_width (unless it
    // starts the line) ends it at the line's last break opportunity, whose
    // glyph is dropped and whose followers are laid again on the next line.
    // Kept by the thread, so that a steady frame's layouts allocate nothing.
    static thread_local std::vector<LineState> lines;
    lines.clear();
    float x = 0;
    std::optional<size_t> brk;
    uint32_t line = 0;
    const auto next_line = [&](float width) {
        lines.push_back({width});
        ++line;
        x = 0;
        brk.reset();
    };
    for (size_t i = 0; i < glyphs.size();) {
        TextGlyph& g = glyphs[i];
        if (g.brk == kBreakLine) {
            glyphs.erase(glyphs.begin() + std::ptrdiff_t(i));
            next_line(x);
            continue;
        }
        if (g.brk == kBreakOpportunity) brk = i;
        const float nx = x + g.advance * o.size;
        if (x != 0 && nx >= o.max_width) {
            if (brk) {
                const size_t k = *brk;
                for (size_t j = k; j < i; ++j) x -= glyphs[j].advance * o.size;
                glyphs.erase(glyphs.begin() + std::ptrdiff_t(k));
                next_line(x);
                i = k;
            } else {
                next_line(x);
            }
            continue;
        }
        g.line = line;
        x = nx;
        ++i;
    }
    lines.push_back({x});

    // Placement: baseline of the first line below the anchor by the vertical
    // alignment, each line shifted by the horizontal alignment, then rotated
    // about the anchor.
    const float lh = font.line_height;
    const float total = float(lines.size() - 1) * lh;
    float y0;
    switch (o.align_v) {
        case 1: y0 = 0; break;
        case 2: y0 = -total / 2 + font.descender; break;
        case 3: y0 = -total - font.descender; break;
        case 4: y0 = -total; break;
        default: y0 = -font.ascender; break;
    }
    const auto [sine, cosine] = sin_cos(o.rotation);
    float pen = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        TextGlyph& g = glyphs[i];
        if (i == 0 || g.line != glyphs[i - 1].line) {
            const float width = lines[g.line].width;
            pen = o.align_h == 1 ? -width / 2 : o.align_h == 2 ? -width : 0.0f;
        }
        const float baseline = (float(g.line) * lh + y0) * o.size;
        const float px = g.x * o.size + pen;
        const float py = g.y * o.size + baseline;
        g.x = o.x + (px * cosine - py * sine);
        g.y = o.y + (px * sine + py * cosine);
        g.w = (float(g.box[2]) - float(g.box[0])) * o.size;
        g.h = (float(g.box[3]) - float(g.box[1])) * o.size;
        pen += g.advance * o.size;
    }
}

Rect unite(const Rect& a, const Rect& b) {
    return {std::fmin(a.x0, b.x0), std::fmin(a.y0, b.y0), std::fmax(a.x1, b.x1), std::fmax(a.y1, b.y1)};
}

Rect box_bounds(float x, float y, float w, float h, float s, float c) {
    const float wp = w / kPixelsPerEm, hp = h / kPixelsPerEm;
    const float cx = x + 0.5f * (wp * c - hp * s);
    const float cy = y + 0.5f * (wp * s + hp * c);
    const float ex = 0.5f * std::fmax(std::fabs(wp * c - hp * s), std::fabs(wp * c + hp * s));
    const float ey = 0.5f * std::fmax(std::fabs(wp * s + hp * c), std::fabs(hp * c - wp * s));
    return {cx - ex, cy - ey, cx + ex, cy + ey};
}

Rect text_measure(std::string_view text, const TextOptions& o) {
    const std::span<const TextGlyph> glyphs = layout_scratch(text, o);
    if (glyphs.empty()) return {o.x, o.y, o.x, o.y};
    const auto [sine, cosine] = sin_cos(o.rotation);
    Rect r{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
           -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const TextGlyph& g : glyphs) {
        const Rect b = box_bounds(g.x, g.y, g.w, g.h, sine, cosine);
        r = unite(r, b);
    }
    return r;
}

float shrink_factor(float origin, float end, float right) {
    if (!(end > right)) return 1.0f;
    if (!(end > origin)) return 1.0f;  // nothing that shrinking would move
    return std::fmax(right - origin, 0.0f) / (end - origin);
}

float fit_size(std::string_view text, const TextOptions& options, float right) {
    // Rounding may leave the scaled text a few millionths of a unit past `right`.
    return options.size * shrink_factor(options.x, text_measure(text, options).x1, right);
}

}  // namespace zorvik::gui::text
