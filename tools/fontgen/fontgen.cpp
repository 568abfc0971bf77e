#include "fontgen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include <webp/encode.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

namespace fontgen {
namespace {

// Atlas geometry, fixed by the text renderer that samples it.
static constexpr int kPixelsPerEm = 24;
static constexpr double kRange = 3.0;  // distance range in atlas pixels (field spans ±1.5 px)
static constexpr int kAtlasSize = 288;
// Margin around each glyph's ink box: with 2 px the outermost texel centres lie
// at least 1.5 px from the outline, where the field is already clamped to 0.
static constexpr int kMargin = 2;
static constexpr int kCurveSteps = 16;  // line pieces per curve for distance queries
// A sign flip of the interpolated median farther than this from the outline is an artefact.
static constexpr double kArtefactTolerance = 0.1;
// A vertex is a corner when the directions meeting there turn by more than
// pi - 3 radians: |cross| above sin(3), or a turn of 90 degrees or more.
static constexpr double kCornerCross = 0.14112000805986721;  // sin(3)

static constexpr uint32_t kHeart = 0x2665;

// Channel masks of an edge colour.
enum : int { kRed = 1, kGreen = 2, kBlue = 4, kYellow = 3, kMagenta = 5, kCyan = 6, kWhite = 7 };

struct V {
    double x = 0, y = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(V a, double s) { return {a.x * s, a.y * s}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y; }
double cross(V a, V b) { return a.x * b.y - a.y * b.x; }
double length(V a) { return std::sqrt(dot(a, a)); }
V normalize(V a) {
    const double l = length(a);
    return l == 0 ? V{0, 0} : a * (1.0 / l);
}
bool same(V a, V b) { return a.x == b.x && a.y == b.y; }

// One edge of a contour: a line (2 points) or a Bézier curve (3 or 4 points).
struct Edge {
    std::vector<V> ctrl;
    int color = kWhite;
    std::vector<V> pts;  // the edge cut into straight pieces, exact end points

    V point(double t) const {
        std::vector<V> p = ctrl;
        for (size_t n = p.size() - 1; n > 0; --n)
            for (size_t i = 0; i < n; ++i) p[i] = p[i] * (1 - t) + p[i + 1] * t;
        return p[0];
    }
    V dir_start() const {
        for (size_t i = 1; i < ctrl.size(); ++i)
            if (!same(ctrl[i], ctrl[0])) return normalize(ctrl[i] - ctrl[0]);
        return {0, 0};
    }
    V dir_end() const {
        for (size_t i = ctrl.size() - 1; i-- > 0;)
            if (!same(ctrl[i], ctrl.back())) return normalize(ctrl.back() - ctrl[i]);
        return {0, 0};
    }
    void flatten() {
        // About two pieces per pixel of control polygon, at most kCurveSteps.
        double span = 0;
        for (size_t i = 1; i < ctrl.size(); ++i) span += length(ctrl[i] - ctrl[i - 1]);
        const int n = ctrl.size() == 2 ? 1 : std::clamp(int(std::ceil(span * 2)), 2, kCurveSteps);
        pts.assign(1, ctrl.front());
        for (int i = 1; i < n; ++i) pts.push_back(point(double(i) / n));
        pts.push_back(ctrl.back());
    }
    // de Casteljau split at t.
    std::pair<Edge, Edge> split(double t) const {
        std::vector<V> p = ctrl, left{p.front()}, right{p.back()};
        for (size_t n = p.size() - 1; n > 0; --n) {
            for (size_t i = 0; i < n; ++i) p[i] = p[i] * (1 - t) + p[i + 1] * t;
            left.push_back(p[0]);
            right.push_back(p[n - 1]);
        }
        std::reverse(right.begin(), right.end());
        return {Edge{left, color, {}}, Edge{right, color, {}}};
    }
    std::array<Edge, 3> thirds() const {
        auto [a, rest] = split(1.0 / 3.0);
        auto [b, c] = rest.split(0.5);
        return {a, b, c};
    }
};
using Contour = std::vector<Edge>;

// Distance of a point to an edge: the true distance signed by the side of the
// edge (cross product with its direction), how parallel the nearest direction
// runs to the edge (to choose between edges meeting at a corner), and the
// pseudo-distance, which beyond the edge's ends measures to its end tangents.
struct EdgeDistance {
    double dist = -std::numeric_limits<double>::infinity();
    double along = 1.0;
    double pseudo = -std::numeric_limits<double>::infinity();
};
bool closer(const EdgeDistance& a, const EdgeDistance& b) {
    const double da = std::fabs(a.dist), db = std::fabs(b.dist);
    return da < db || (da == db && a.along < b.along);
}

EdgeDistance edge_distance(const Edge& e, V p) {
    double best = std::numeric_limits<double>::infinity(), best_t = 0;
    size_t best_s = 0;
    V best_q;
    for (size_t s = 0; s + 1 < e.pts.size(); ++s) {
        const V a = e.pts[s], ab = e.pts[s + 1] - a;
        const double len2 = dot(ab, ab);
        const double t = len2 == 0 ? 0 : dot(p - a, ab) / len2;
        const V q = a + ab * std::clamp(t, 0.0, 1.0);
        const double d2 = dot(p - q, p - q);
        if (d2 < best) best = d2, best_s = s, best_t = t, best_q = q;
    }
    const V dir = normalize(e.pts[best_s + 1] - e.pts[best_s]);
    const V off = p - best_q;
    EdgeDistance r;
    r.dist = (cross(dir, off) > 0 ? 1.0 : -1.0) * std::sqrt(best);
    r.along = std::fabs(dot(dir, normalize(off)));
    r.pseudo = r.dist;
    if (best_s == 0 && best_t < 0) {
        const V d0 = e.dir_start();
        if (dot(p - e.pts.front(), d0) < 0) r.pseudo = cross(d0, p - e.pts.front());
    } else if (best_s + 2 == e.pts.size() && best_t > 1) {
        const V d1 = e.dir_end();
        if (dot(p - e.pts.back(), d1) > 0) r.pseudo = cross(d1, p - e.pts.back());
    }
    if (std::fabs(r.pseudo) > std::fabs(r.dist)) r.pseudo = r.dist;
    return r;
}

// Non-zero winding number of the (flattened) outline around p.
int winding(const std::vector<Contour>& contours, V p) {
    int w = 0;
    for (const Contour& c : contours)
        for (const Edge& e : c)
            for (size_t s = 0; s + 1 < e.pts.size(); ++s) {
                const V a = e.pts[s], b = e.pts[s + 1];
                const double side = cross(b - a, p - a);
                if (a.y <= p.y) {
                    if (b.y > p.y && side > 0) ++w;
                } else if (b.y <= p.y && side < 0) {
                    --w;
                }
            }
    return w;
}

// Edge colouring: at every corner the two edges share exactly one channel, so
// the median of the three channel distances keeps the corner sharp.
void switch_color(int& color, unsigned long long& seed, int banned = 0) {
    const int combined = color & banned;
    if (combined == kRed || combined == kGreen || combined == kBlue) {
        color = combined ^ kWhite;
        return;
    }
    if (color == 0 || color == kWhite) {
        static constexpr int start[3] = {kCyan, kMagenta, kYellow};
        color = start[seed % 3];
        seed /= 3;
        return;
    }
    const int shifted = color << (1 + (seed & 1));
    color = (shifted | shifted >> 3) & kWhite;
    seed >>= 1;
}

bool is_corner(V a, V b) { return dot(a, b) <= 0 || std::fabs(cross(a, b)) > kCornerCross; }

// Position in 0..n-1 mapped to -1, 0, 1 (the thirds of a teardrop contour).
int trichotomy(int position, int n) {
    return int(3 + 2.875 * position / (n - 1) - 1.4375 + 0.5) - 3;
}

void color_edges(std::vector<Contour>& contours) {
    unsigned long long seed = 0;
    int color = kWhite;
    for (Contour& edges : contours) {
        std::vector<int> corners;
        if (!edges.empty()) {
            V prev = edges.back().dir_end();
            for (size_t i = 0; i < edges.size(); ++i) {
                if (is_corner(prev, edges[i].dir_start())) corners.push_back(int(i));
                prev = edges[i].dir_end();
            }
        }
        const int m = int(edges.size());
        if (corners.empty()) {
            switch_color(color, seed);
            for (Edge& e : edges) e.color = color;
        } else if (corners.size() == 1) {
            int colors[3];
            switch_color(color, seed);
            colors[0] = color;
            colors[1] = kWhite;
            switch_color(color, seed);
            colors[2] = color;
            const int corner = corners[0];
            if (m >= 3) {
                for (int i = 0; i < m; ++i) edges[(corner + i) % m].color = colors[1 + trichotomy(i, m)];
            } else {
                // Too few edges for three colours: cut each into thirds.
                std::vector<Edge> parts;
                for (int i = 0; i < m; ++i)
                    for (Edge& part : edges[(corner + i) % m].thirds()) parts.push_back(part);
                for (size_t i = 0; i < parts.size(); ++i)
                    parts[i].color = colors[parts.size() == 3 ? i : i / 2];
                edges = parts;
            }
        } else {
            const int n = int(corners.size());
            int spline = 0;
            const int start = corners[0];
            switch_color(color, seed);
            const int initial = color;
            for (int i = 0; i < m; ++i) {
                const int index = (start + i) % m;
                if (spline + 1 < n && corners[spline + 1] == index) {
                    ++spline;
                    switch_color(color, seed, spline == n - 1 ? initial : 0);
                }
                edges[index].color = color;
            }
        }
    }
}

struct Glyph {
    uint32_t code = 0;
    float advance = 0;  // em
    int left = 0, top = 0;  // box corner in glyph pixels, y up
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    int x = 0, y = 0;  // place in the atlas
};

struct Outline {
    std::vector<Contour> contours;
    V at;
    double scale = 1;
};

V from_ft(const FT_Vector* v, double scale) { return {double(v->x) * scale, double(v->y) * scale}; }
void add_edge(Outline& o, std::vector<V> ctrl) {
    if (ctrl.size() == 2 && same(ctrl[0], ctrl[1])) return;
    o.at = ctrl.back();
    o.contours.back().push_back(Edge{std::move(ctrl), kWhite, {}});
}
int move_to(const FT_Vector* to, void* user) {
    auto& o = *static_cast<Outline*>(user);
    o.contours.emplace_back();
    o.at = from_ft(to, o.scale);
    return 0;
}
int line_to(const FT_Vector* to, void* user) {
    auto& o = *static_cast<Outline*>(user);
    add_edge(o, {o.at, from_ft(to, o.scale)});
    return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto& o = *static_cast<Outline*>(user);
    add_edge(o, {o.at, from_ft(c, o.scale), from_ft(to, o.scale)});
    return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& o = *static_cast<Outline*>(user);
    add_edge(o, {o.at, from_ft(c1, o.scale), from_ft(c2, o.scale), from_ft(to, o.scale)});
    return 0;
}

uint8_t quantize(double distance) {
    return uint8_t(std::clamp(std::lround((distance / kRange + 0.5) * 255.0), 0L, 255L));
}

// Renders the multi-channel field of one outline into g.rgb. Texels whose
// channels would make the filtered median change side away from the outline
// (where two channels clash) fall back to the true signed distance.
void render_field(Glyph& g, std::vector<Contour>& contours, double orient) {
    color_edges(contours);
    for (Contour& c : contours)
        for (Edge& e : c) e.flatten();

    auto true_distance = [&](V p) {
        double best = std::numeric_limits<double>::infinity();
        for (const Contour& c : contours)
            for (const Edge& e : c) best = std::min(best, std::fabs(edge_distance(e, p).dist));
        return winding(contours, p) != 0 ? best : -best;
    };
    auto center = [&](double i, double j) { return V{g.left + i + 0.5, g.top - j - 0.5}; };

    const int w = g.width, h = g.height;
    g.rgb.assign(size_t(w) * h * 3, 0);
    std::vector<uint8_t> plain(size_t(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const V p = center(i, j);
            EdgeDistance best[3];
            for (const Contour& c : contours)
                for (const Edge& e : c) {
                    const EdgeDistance d = edge_distance(e, p);
                    for (int ch = 0; ch < 3; ++ch)
                        if ((e.color >> ch & 1) && closer(d, best[ch])) best[ch] = d;
                }
            uint8_t* px = &g.rgb[(size_t(j) * w + i) * 3];
            // A channel no edge feeds reads as far outside.
            for (int ch = 0; ch < 3; ++ch)
                px[ch] = std::isinf(best[ch].pseudo) ? 0 : quantize(best[ch].pseudo * orient);
            plain[size_t(j) * w + i] = quantize(true_distance(p));
        }

    // The shader filters bilinearly: check the median at a 4 x 4 grid of
    // points in every cell between four texel centres.
    static constexpr int kSub = 4;
    const int cw = w - 1, chh = h - 1;
    std::vector<double> truth(size_t(cw) * chh * kSub * kSub);
    for (int j = 0; j < chh; ++j)
        for (int i = 0; i < cw; ++i)
            for (int b = 0; b < kSub; ++b)
                for (int a = 0; a < kSub; ++a)
                    truth[((size_t(j) * cw + i) * kSub + b) * kSub + a] =
                        true_distance(center(i + double(a) / kSub, j + double(b) / kSub));

    std::vector<bool> equalized(size_t(w) * h, false);
    auto equalize = [&](size_t k) {
        if (equalized[k]) return false;
        equalized[k] = true;
        std::fill_n(&g.rgb[k * 3], 3, plain[k]);
        return true;
    };
    // The outermost ring lies beyond the field's range and holds the plain
    // distance (0): filtering at a box's edge also reads the neighbouring
    // box's ring, and two rings of stray channels would blend into ink.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (i == 0 || j == 0 || i == w - 1 || j == h - 1) equalize(size_t(j) * w + i);
    for (bool changed = true; changed;) {
        changed = false;
        for (int j = 0; j < chh; ++j)
            for (int i = 0; i < cw; ++i) {
                const size_t k[4] = {size_t(j) * w + i, size_t(j) * w + i + 1, size_t(j + 1) * w + i,
                                     size_t(j + 1) * w + i + 1};
                for (int b = 0; b < kSub; ++b)
                    for (int a = 0; a < kSub; ++a) {
                        const double fx = double(a) / kSub, fy = double(b) / kSub;
                        const double wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
                        double c[3] = {0, 0, 0};
                        for (int n = 0; n < 4; ++n)
                            for (int ch = 0; ch < 3; ++ch) c[ch] += wt[n] * g.rgb[k[n] * 3 + ch];
                        const double m =
                            std::max(std::min(c[0], c[1]), std::min(std::max(c[0], c[1]), c[2])) / 255.0 - 0.5;
                        const double t = truth[((size_t(j) * cw + i) * kSub + b) * kSub + a];
                        if ((t > kArtefactTolerance && m <= 0) || (t < -kArtefactTolerance && m >= 0))
                            for (int n = 0; n < 4; ++n)
                                if (wt[n] > 0) changed = equalize(k[n]) || changed;
                    }
            }
    }
}

struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};

std::expected<Glyph, std::string> load_glyph(FT_Face face, uint32_t code) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return std::unexpected("the face has no glyph for code point " + std::to_string(code));
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return std::unexpected("cannot load the outline of code point " + std::to_string(code));
    const double units = face->units_per_EM;
    Glyph g;
    g.code = code;
    g.advance = float(double(face->glyph->advance.x) / units);
    FT_Outline& ol = face->glyph->outline;
    if (ol.n_contours == 0) return g;  // the space: empty box

    Outline o;
    o.scale = kPixelsPerEm / units;
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    if (FT_Outline_Decompose(&ol, &funcs, &o) != 0)
        return std::unexpected("cannot walk the outline of code point " + std::to_string(code));
    FT_BBox box;
    FT_Outline_Get_BBox(&ol, &box);
    g.left = int(std::floor(box.xMin * o.scale)) - kMargin;
    g.top = int(std::ceil(box.yMax * o.scale)) + kMargin;
    g.width = int(std::ceil(box.xMax * o.scale)) + kMargin - g.left;
    g.height = g.top - (int(std::floor(box.yMin * o.scale)) - kMargin);
    // TrueType outer contours run clockwise (inside on the right, negative
    // cross product); PostScript ones the other way.
    const double orient = FT_Outline_Get_Orientation(&ol) == FT_ORIENTATION_TRUETYPE ? -1.0 : 1.0;
    render_field(g, o.contours, orient);
    return g;
}

std::expected<std::vector<Glyph>, std::string> load_face(FT_Library lib, const std::string& path, bool heart) {
    FT_Face raw = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &raw) != 0) return std::unexpected("cannot open the font " + path);
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw);
    std::vector<Glyph> glyphs;
    for (uint32_t c = 0x20; c <= 0x7e; ++c) {
        auto g = load_glyph(face.get(), c);
        if (!g) return std::unexpected(g.error());
        glyphs.push_back(std::move(*g));
    }
    if (heart) {
        auto g = load_glyph(face.get(), kHeart);
        if (!g) return std::unexpected(g.error());
        glyphs.push_back(std::move(*g));
    }
    return glyphs;
}

void append_number(std::string& out, float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}
void append_number(std::string& out, long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The description: fixed line metrics, then one record per glyph
// [code point, advance, x0, y0, x1, y1, offset x, offset y] (em and atlas pixels).
std::string describe(const std::vector<const Glyph*>& glyphs) {
    std::string out =
        "{\"glyphSize\":24,\"glyphRange\":3,\"lineHeight\":1.25,\"ascender\":-1,\"descender\":0.25,"
        "\"underlineOffset\":0.125,\"underlineThick\":0.05,\"glyphs\":[\n";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = *glyphs[i];
        const bool empty = g.width == 0;
        out += '[';
        append_number(out, long(g.code));
        out += ',';
        append_number(out, g.advance);
        for (long v : {long(g.x), long(g.y), long(g.x + g.width), long(g.y + g.height)}) {
            out += ',';
            append_number(out, empty ? 0L : v);
        }
        out += ',';
        append_number(out, empty ? 0.0f : float(double(g.left) / kPixelsPerEm));
        out += ',';
        append_number(out, empty ? 0.0f : float(double(-g.top) / kPixelsPerEm));
        out += i + 1 < glyphs.size() ? "],\n" : "]\n";
    }
    out += "]}\n";
    return out;
}

std::expected<std::vector<uint8_t>, std::string> encode_webp(const std::vector<uint8_t>& rgb) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return std::unexpected("libwebp version mismatch");
    config.lossless = 1;
    config.quality = 100;
    config.method = 6;
    config.exact = 1;
    config.thread_level = 0;
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return std::unexpected("libwebp version mismatch");
    pic.use_argb = 1;
    pic.width = kAtlasSize;
    pic.height = kAtlasSize;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    const bool ok = WebPPictureImportRGB(&pic, rgb.data(), kAtlasSize * 3) && WebPEncode(&config, &pic);
    std::vector<uint8_t> out(writer.mem, writer.mem + (ok ? writer.size : 0));
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&pic);
    if (!ok) return std::unexpected("cannot encode the atlas");
    return out;
}

}  // namespace

std::expected<Assets, std::string> generate(const std::string& font_dir) {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) return std::unexpected("cannot start FreeType");
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> lib(raw);
    auto regular = load_face(lib.get(), font_dir + "/DejaVuSans.ttf", true);
    if (!regular) return std::unexpected(regular.error());
    auto bold = load_face(lib.get(), font_dir + "/DejaVuSans-Bold.ttf", false);
    if (!bold) return std::unexpected(bold.error());

    // Pack every non-empty box (the heart once, shared by both faces).
    std::vector<Glyph*> boxed;
    for (auto* face : {&*regular, &*bold})
        for (Glyph& g : *face)
            if (g.width > 0) boxed.push_back(&g);
    std::vector<stbrp_rect> rects(boxed.size());
    for (size_t i = 0; i < boxed.size(); ++i) rects[i] = stbrp_rect{int(i), boxed[i]->width, boxed[i]->height, 0, 0, 0};
    std::vector<stbrp_node> nodes(kAtlasSize);
    stbrp_context ctx;
    stbrp_init_target(&ctx, kAtlasSize, kAtlasSize, nodes.data(), int(nodes.size()));
    stbrp_setup_heuristic(&ctx, STBRP_HEURISTIC_Skyline_BF_sortHeight);
    if (!stbrp_pack_rects(&ctx, rects.data(), int(rects.size())))
        return std::unexpected("the glyph boxes do not fit a " + std::to_string(kAtlasSize) + " x " +
                               std::to_string(kAtlasSize) + " atlas");

    std::vector<uint8_t> atlas(size_t(kAtlasSize) * kAtlasSize * 3, 0);
    for (size_t i = 0; i < boxed.size(); ++i) {
        Glyph& g = *boxed[i];
        g.x = rects[i].x;
        g.y = rects[i].y;
        for (int j = 0; j < g.height; ++j)
            std::memcpy(&atlas[(size_t(g.y + j) * kAtlasSize + g.x) * 3], &g.rgb[size_t(j) * g.width * 3],
                        size_t(g.width) * 3);
    }

    std::vector<const Glyph*> list0, list1;
    for (const Glyph& g : *regular) list0.push_back(&g);
    for (const Glyph& g : *bold) list1.push_back(&g);
    list1.push_back(&regular->back());  // the shared heart

    auto webp = encode_webp(atlas);
    if (!webp) return std::unexpected(webp.error());
    return Assets{describe(list0), describe(list1), std::move(*webp)};
}

}  // namespace fontgen
