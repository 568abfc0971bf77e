// The product's editor in our CLAP and VST3 hosts under an X server: its size
// from the stored zoom, its colours and layout read back from the screen,
// pointer input through XTest editing parameters as the handlers map it, the
// panels, the resize corner and the preferences it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "editor_session.h"
#include "framework/param.h"

using namespace testhost;

namespace {

[[maybe_unused]] auto* const data_dir = ::testing::AddGlobalTestEnvironment(new PrivateDataDir);

// A palette colour as it shows on the X server's (linear, not sRGB) visual:
// the editor packs each channel c into the byte k = trunc(c^(1/2.2)·255), a
// brush byte stands for the linear intensity (k/255)², which the window
// shows as round((k/255)²·255).
uint32_t packed(float r, float g, float b) {
    auto ch = [](float c) {
        const double k = std::trunc(std::pow(double(c), 1.0 / 2.2) * 255.0);
        return uint32_t(std::lround(k * k / 255.0));
    };
    return ch(r) << 16 | ch(g) << 8 | ch(b);
}
// Dark scheme, Clean character.
const uint32_t kDarkBackground = packed(0.04f, 0.04f, 0.04f);
const uint32_t kDarkForeground = packed(0.85f, 0.87f, 0.9f);
const uint32_t kLightBackground = packed(0.93f, 0.95f, 1.0f);
const uint32_t kLightForeground = packed(0.15f, 0.16f, 0.2f);
const uint32_t kSimpleForeground = packed(0.82f, 0.84f, 0.87f);

bool close_to(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
    return true;
}

// Pixels of a box (window units, right and bottom exclusive) near `colour`.
int ink(const XDesk::Image& img, int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 40) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += close_to(img.at(x, y), colour, tolerance);
    return n;
}

// The background shows at the top edge, under the top fade.
auto settled_on(uint32_t background) {
    return [background](const XDesk::Image& img) { return close_to(img.at(230, 1), background); };
}

class Editor : public EditorSession {};

}  // namespace

TEST_P(Editor, OpensAtTheCanvasSizeInTheDarkPalette) {
    EXPECT_EQ(host_->told_size(), (std::pair<uint32_t, uint32_t>{459, 469}));
    const uint64_t child = open(settled_on(kDarkBackground));
    ASSERT_NE(child, 0u);
    EXPECT_EQ(desk_.size_of(child), (std::pair{460, 470}));
    // A few frames more for the foreground to settle as well.
    std::this_thread::sleep_for(300ms);
    const XDesk::Image img = screenshot(child, "default");
    EXPECT_TRUE(close_to(img.at(5, 5), kDarkBackground));
    EXPECT_TRUE(close_to(img.at(455, 5), kDarkBackground));
    // Ink in the foreground colour at the names and at the three top-row widgets.
    EXPECT_GT(ink(img, 30, 30, 160, 67, kDarkForeground, 6), 200) << "pemrix";
    EXPECT_GT(ink(img, 82, 28, 130, 41, kDarkForeground, 6), 20) << "zorvik";
    for (int x : {162, 262, 362}) EXPECT_GT(ink(img, x, 25, x + 75, 70, kDarkForeground, 6), 100) << x;
    // The buttons and the resize grip.
    EXPECT_GT(ink(img, 15, 435, 80, 455, kDarkForeground), 20) << "extra";
    EXPECT_GT(ink(img, 95, 435, 160, 455, kDarkForeground), 20) << "mod";
    EXPECT_GT(ink(img, 430, 440, 450, 460, kDarkForeground), 10) << "grip";
}

INSTANTIATE_EDITOR_SESSION(Editor);
