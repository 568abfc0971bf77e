// The editor's cursors as the X server shows them (read back through XFixes)
// over a value, a button and the resize corner, in both our hosts: the
// desktop's cursor theme at the desktop's size where it has one, else the X
// core cursor font.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "editor_session.h"
#include "testing/cursor_theme.h"
#include "testing/x_display.h"

#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

using namespace testhost;

namespace {

[[maybe_unused]] auto* const cursor_theme = ::testing::AddGlobalTestEnvironment(new testsupport::CursorTheme);

// The cursor the server shows: its name (a themed cursor carries the name it
// was loaded by; a font cursor has none) and its premultiplied ARGB picture.
struct Shown {
    std::string name;
    int width = 0, height = 0, xhot = 0, yhot = 0;
    std::vector<uint32_t> argb;
    bool same_picture(const Shown& o) const {
        return width == o.width && height == o.height && xhot == o.xhot && yhot == o.yhot && argb == o.argb;
    }
    // Correlation of x and y over the opaque pixels (y down): near −1 for a
    // shape running from lower left to upper right.
    double slant() const {
        double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((argb[size_t(y * width + x)] >> 24) >= 128) {
                    n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
                }
        if (n < 2) return 0.0;
        const double cxy = sxy - sx * sy / n, cxx = sxx - sx * sx / n, cyy = syy - sy * sy / n;
        return cxy / std::sqrt(cxx * cyy);
    }
};

class EditorCursors : public EditorSession {
protected:
    // Off the editor, in the parent's own area.
    static constexpr int kOff = 700;

    void SetUp() override {
        EditorSession::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dpy_ = testsupport::open_display();
        ASSERT_NE(dpy_, nullptr);
        int events = 0, errors = 0;
        ASSERT_TRUE(XFixesQueryExtension(dpy_, &events, &errors));
        // The host's own cursor, which the editor leaves showing where it asks for none.
        host_cursor_ = XCreateFontCursor(dpy_, XC_X_cursor);
        XDefineCursor(dpy_, parent_, host_cursor_);
        XSync(dpy_, False);
    }
    void TearDown() override {
        if (dpy_) desk_.set_resources("");
        EditorSession::TearDown();
        if (dpy_) {
            XFreeCursor(dpy_, host_cursor_);
            XCloseDisplay(dpy_);
        }
    }

    Shown shown() {
        Shown s;
        XFixesCursorImage* image = XFixesGetCursorImage(dpy_);
        if (!image) return s;
        s.name = image->name ? image->name : "";
        s.width = image->width;
        s.height = image->height;
        s.xhot = image->xhot;
        s.yhot = image->yhot;
        for (int i = 0; i < s.width * s.height; ++i) s.argb.push_back(uint32_t(image->pixels[i]));
        XFree(image);
        return s;
    }
    // The cursor once it is `want`: the editor changes it in its next frame.
    Shown wait_for(const std::function<bool(const Shown&)>& want) {
        Shown s;
        eventually([&] { return want(s = shown()); }, 3s);
        return s;
    }
    // A glyph of the core cursor font as the server shows it, on the parent.
    Shown core_glyph(unsigned glyph) {
        const Cursor cursor = XCreateFontCursor(dpy_, glyph);
        XDefineCursor(dpy_, parent_, cursor);
        XSync(dpy_, False);
        place(kOff, kOff);
        const Shown s = shown();
        XDefineCursor(dpy_, parent_, host_cursor_);
        XFreeCursor(dpy_, cursor);
        XSync(dpy_, False);
        return s;
    }
    void save(const Shown& s, const std::string& name) {
        XDesk::Image img{s.width, s.height, {}};
        for (uint32_t p : s.argb) {  // over mid grey
            const uint32_t a = p >> 24;
            uint32_t rgb = 0;
            for (int shift : {16, 8, 0}) rgb |= (((p >> shift) & 0xff) + 128 * (255 - a) / 255) << shift;
            img.rgb.push_back(rgb);
        }
        const std::string std_name = GetParam() == Standard::Clap ? "clap" : "vst3";
        std::filesystem::create_directories(EDITOR_SCREENSHOT_DIR);
        XDesk::save_png(img, std::string(EDITOR_SCREENSHOT_DIR) + "/" + (desk_.window_manager() ? "wm_" : "") + name +
                                 "_" + std_name + ".png");
    }

    // Where the editor asks for a cursor: what the theme calls that shape,
    // and the nearest glyph of the core font.
    struct Spot {
        const char* what;
        int x, y;
        bool pressed;
        const char* theme_name;
        unsigned glyph;
    };
    static constexpr Spot kSpots[] = {
        {"value", 290, 45, false, "hand2", XC_hand2},
        {"held value", 290, 45, true, "grabbing", XC_fleur},
        {"button", 127, 445, false, "hand2", XC_hand2},
        {"resize corner", 450, 460, false, "fd_double_arrow", XC_bottom_left_corner},
    };
    // Each spot's cursor, then over the plain background the host's own
    // again; answers the resize corner's.
    template <class Want>
    Shown expect_spots(const Want& want) {
        place(kOff, kOff);
        const Shown host = shown();
        Shown s;
        for (const Spot& spot : kSpots) {
            place(spot.x, spot.y);
            if (spot.pressed) press();
            s = wait_for([&](const Shown& s) { return want(spot, s); });
            EXPECT_TRUE(want(spot, s)) << spot.what << ": \"" << s.name << "\" " << s.width << "x" << s.height;
            if (spot.pressed) release();
        }
        place(5, 5);
        EXPECT_TRUE(wait_for([&](const Shown& s) { return s.same_picture(host); }).same_picture(host)) << "background";
        return s;
    }

    Display* dpy_ = nullptr;
    Cursor host_cursor_ = 0;
};

}  // namespace

// The desktop sets a theme and a size, as a desktop's settings do, through
// the server's resources: the editor shows that theme's shapes at that size,
// and the corner's diagonal runs from lower left to upper right.
TEST_P(EditorCursors, TheDesktopsThemeShowsAtTheDesktopsSize) {
    desk_.set_resources("Xcursor.theme:\tThemed\nXcursor.size:\t48\n");
    ASSERT_NE(open(), 0u);
    const Shown corner = expect_spots([](const Spot& spot, const Shown& s) {
        return s.name == spot.theme_name && s.width == 48 && s.height == 48;
    });
    save(corner, "cursor_corner_themed");
    EXPECT_LT(corner.slant(), -0.5);
}

// A theme the desktop names but that is not installed: the core font's glyphs.
TEST_P(EditorCursors, WithoutTheThemeTheCoreFontShows) {
    desk_.set_resources("Xcursor.theme:\tMissing\n");
    std::map<unsigned, Shown> glyphs;
    for (const Spot& spot : kSpots) glyphs[spot.glyph] = core_glyph(spot.glyph);
    ASSERT_NE(open(), 0u);
    const Shown corner = expect_spots([&](const Spot& spot, const Shown& s) {
        return s.name.empty() && s.same_picture(glyphs[spot.glyph]);
    });
    save(corner, "cursor_corner_core");
}

INSTANTIATE_EDITOR_SESSION(EditorCursors);
