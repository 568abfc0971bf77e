// The product's context menus and hint line end to end: the built plug-in in
// our CLAP and VST3 hosts under an X server. Each menu opens with a middle
// press over its widget, the item under the pointer at the release sets the
// parameter as one host gesture, and the wheel changes nothing while a menu
// is open. A click on the support message stores its preference and hands
// the support page to the desktop's opener.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor_session.h"
#include "framework/param.h"

using namespace testhost;

namespace {

[[maybe_unused]] auto* const data_dir = ::testing::AddGlobalTestEnvironment(new PrivateDataDir);

constexpr unsigned kMiddle = 2, kWheelUp = 4;

// Where the editor's buttons and widgets sit (window units at zoom 1).
constexpr int kExtraButtonX = 47, kModButtonX = 127, kButtonY = 445;

struct MenuCase {
    const char* name;
    int panel_button_x;          // the button that shows the widget's panel, or 0
    int widget_x, widget_y;      // a point on the menu's widget
    float anchor_x, anchor_y;    // the menu's anchor
    size_t item;                 // the item chosen
    const char* id;
    double clap;                 // what the item sets, as CLAP reads it (normalised times the steps)
    double normalized;           // as VST3 reads it
};

// Items sit 20 units apart below the anchor, their labels' last baseline at
// anchor + 20·i; the pointer goes a little above the baseline, inside the label.
const std::vector<MenuCase> kCases{
    {"distortion heavy", 0, 190, 50, 162, 85, 2, "di", 2, 2.0 / 6},
    {"filter type peak", 0, 390, 50, 362, 85, 11, "ki", 0.75, 0.75},
    // The panels' first rows at full width: x = 15, row n at y = 438 - 20·n.
    {"modulator oscillator saw", kModButtonX, 50, 418, 100, 298, 3, "moty", 2, 2.0 / 6},
    {"channel side", kExtraButtonX, 50, 398, 100, 338, 1, "ch", 4, 1.0},
};

class Menus : public EditorSession {
protected:
    double expected(const MenuCase& c) const { return GetParam() == Standard::Clap ? c.clap : c.normalized; }
    void point_at_item(const MenuCase& c) { move(int(c.anchor_x) + 12, int(c.anchor_y + 20.0f * float(c.item)) - 4); }
};

}  // namespace

TEST_P(Menus, AMiddlePressOpensEachMenuAndTheReleaseSetsTheItem) {
    const uint64_t child = open();
    ASSERT_NE(child, 0u);
    for (const MenuCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clicks on the buttons further apart than a double click.
        std::this_thread::sleep_for(300ms);
        if (c.panel_button_x) click(c.panel_button_x, kButtonY);
        std::this_thread::sleep_for(300ms);  // the panel slides in
        move(c.widget_x, c.widget_y);
        press(kMiddle);
        point_at_item(c);
        std::this_thread::sleep_for(200ms);  // the menu opens up
        if (c.item == 11) screenshot(child, "menu_open");
        release(kMiddle);

        const uint32_t id = framework::param_hash(c.id);
        const std::vector<Gesture> gestures = host_->gestures();
        ASSERT_EQ(gestures.size(), 1u);
        EXPECT_TRUE(gestures[0].well_formed);
        EXPECT_EQ(gestures[0].id, id);
        ASSERT_FALSE(gestures[0].values.empty());
        EXPECT_NEAR(gestures[0].values.back(), expected(c), 1e-6);
        EXPECT_NEAR(host_->value(id), expected(c), 1e-6);
        if (c.panel_button_x) click(c.panel_button_x, kButtonY);  // close the panel again
    }
}

// With its menu open the distortion widget ignores the wheel; once the menu
// is closed (a release over no item, which edits nothing) the wheel steps it.
TEST_P(Menus, TheWheelChangesNothingWhileAMenuIsOpen) {
    ASSERT_NE(open(), 0u);
    const MenuCase& heavy = kCases[0];
    const uint32_t di = framework::param_hash("di");
    move(heavy.widget_x, heavy.widget_y);
    press(kMiddle);
    point_at_item(heavy);
    release(kMiddle);
    ASSERT_EQ(host_->gestures().size(), 1u);
    ASSERT_NEAR(host_->value(di), expected(heavy), 1e-6);  // "heavy", inside the range

    move(heavy.widget_x, heavy.widget_y);
    press(kMiddle);
    for (int i = 0; i < 3; ++i) {
        press(kWheelUp);
        release(kWheelUp);
    }
    move(440, 300);  // beside every item
    release(kMiddle);
    std::this_thread::sleep_for(300ms);  // the menu fades out

    // The next edit the host sees is the wheel's, after the menu closed.
    move(heavy.widget_x, heavy.widget_y);
    press(kWheelUp);
    release(kWheelUp);
    const std::vector<Gesture> gestures = host_->gestures();
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ(gestures[0].id, di);
    EXPECT_TRUE(gestures[0].well_formed);
    EXPECT_NE(host_->value(di), expected(heavy));
}

// The desktop's opener replaced, through PATH, by a script that writes down
// the address it was given.
class HintLine : public EditorSession {
protected:
    void SetUp() override {
        char dir[] = "/tmp/pemrix-opener-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        const auto script = dir_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << (dir_ / "opened").string() << "\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (dir_.string() + ":" + path_).c_str(), 1);
        EditorSession::SetUp();
    }
    void TearDown() override {
        EditorSession::TearDown();
        setenv("PATH", path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    std::string opened() const {
        std::ifstream in(dir_ / "opened");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_P(HintLine, AClickOnTheSupportMessageStoresThePreferenceAndOpensTheLink) {
    const uint64_t child = open();
    ASSERT_NE(child, 0u);
    std::this_thread::sleep_for(300ms);
    // The message's first line starts at x = 170, just above y = 445.
    const XDesk::Image before = screenshot(child, "support_message");
    click(176, 441);
    ASSERT_TRUE(eventually([&] { return !opened().empty(); })) << "the opener was never started";
    EXPECT_EQ(opened(), "https://zorvik.example/pemrix/support\n");
    EXPECT_EQ(read_prefs(), "{\n  \"donate_message\": false\n}");

    // Dismissed: with the pointer away the line is empty.
    move(300, 300);
    std::this_thread::sleep_for(200ms);
    const XDesk::Image after = screenshot(child, "support_dismissed");
    int changed = 0;
    for (int y = 435; y < 456; ++y)
        for (int x = 170; x < 390; ++x) changed += before.at(x, y) != after.at(x, y);
    EXPECT_GT(changed, 300) << "the message's ink is gone";
}

INSTANTIATE_EDITOR_SESSION(Menus);
INSTANTIATE_EDITOR_SESSION(HintLine);
