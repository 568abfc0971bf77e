// The context menus driven by scripted input frames, with a host that records
// every edit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "params.h"
#include "ui/menu.h"
#include "widget_frames.h"
#include "zorvik/gui/text.h"

using namespace widget_test;
using namespace pemrix;
using namespace pemrix::ui;

namespace {

const BrushSolid white{255, 255, 255, 255};
const BrushSolid black{0, 0, 0, 255};

// Where item i's label lies at the opening amount c: its last baseline
// (3i + 20)(1 - c) + 20i below the anchor, size 13.
zorvik::gui::text::Rect label_box(std::string_view label, float x, float y, size_t i, float c = 1.0f) {
    zorvik::gui::text::TextOptions o;
    o.x = x;
    o.y = y + (3.0f * float(i) + 20.0f) * (1.0f - c) + 20.0f * float(i);
    o.size = 13.0f;
    o.align_v = 4;
    return zorvik::gui::text::text_measure(label, o);
}

// One menu of the editor's table over a parameter, as the frame wires it.
struct MenuFrames : ::testing::Test, Frames {
    PlugParams params;
    ContextMenuState menu;
    bool anchor_hovered = false;
    std::vector<size_t> selected;

    std::span<const std::string_view> items = menus::filter_type_items;
    float x = 362.0f, y = 85.0f;  // the filter type menu's anchor

    MenuFrames() { engine.window_size = {460.0f, 470.0f}; }

    static void select_type(void* self, size_t index) {
        auto& f = *static_cast<MenuFrames*>(self);
        f.selected.push_back(index);
        zorvik::gui::context::edit_param(f.params.filter_type, menus::filter_type_value(index));
    }

    uint8_t step() {
        return frame([&] {
            menu.draw({white, black, items, MenuSelect{this, &select_type}, x, y, anchor_hovered});
        });
    }
    // Opens the menu with a middle press over the anchor and lets it settle.
    void open_fully() {
        anchor_hovered = true;
        move(x + 5, y - 40);
        press(MouseButton::Middle);
        step();
        anchor_hovered = false;
        for (int i = 0; i < 20; ++i) step();
    }
    // The mouse in the middle of item i's label as the next frame draws it.
    void point_at(size_t i) {
        const auto r = label_box(items[i], x, y, i, menu.amount);
        move((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    // Frames until every gesture has ended.
    void settle() {
        for (uint32_t i = 0; i <= Engine::gesture_frames; ++i) step();
    }
};

}  // namespace

TEST_F(MenuFrames, OpensOnlyOnAMiddlePressOverItsAnchor) {
    ContextMenuState other;  // a second menu whose anchor is elsewhere
    const auto both = [&] {
        return frame([&] {
            menu.draw({white, black, items, MenuSelect{this, &select_type}, x, y, anchor_hovered});
            other.draw({white, black, menus::distortion_items, MenuSelect{this, &select_type}, 162, 85, false});
        });
    };
    move(x + 5, y - 30);
    press(MouseButton::Middle);  // over no anchor
    both();
    EXPECT_FALSE(menu.open);
    EXPECT_FLOAT_EQ(menu.amount, 0.0f);
    release(MouseButton::Middle);
    both();

    anchor_hovered = true;
    press(MouseButton::Left);  // another button
    both();
    EXPECT_FALSE(menu.open);
    release(MouseButton::Left);
    both();

    point_at(0);
    press(MouseButton::Middle);
    EXPECT_EQ(both(), cursor::arrow) << "the press frame only opens the menu";
    EXPECT_TRUE(menu.open);
    EXPECT_FALSE(other.open);
    EXPECT_FLOAT_EQ(menu.amount, 0.3f);
    ASSERT_EQ(menu.hover.size(), 12u) << "grown to the twelve filter types on the first draw";
    EXPECT_FLOAT_EQ(menu.hover[0], 0.0f) << "items are neither drawn nor operated yet";

    anchor_hovered = false;  // the menu stays open wherever the mouse goes
    point_at(0);
    EXPECT_EQ(both(), cursor::pointing_hand);
    EXPECT_FLOAT_EQ(menu.hover[0], 0.3f);
    EXPECT_FLOAT_EQ(menu.amount, 0.3f + 0.7f * 0.3f);
    point_at(1);
    both();
    EXPECT_FLOAT_EQ(menu.hover[0], 0.21f) << "0.3 less 30 %";
    EXPECT_FLOAT_EQ(menu.hover[1], 0.3f);
    EXPECT_EQ(menu.hover.size(), 12u);
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(host->take().empty());
}

// Releasing over "peak" sets the filter position 3.0 (normalised 3/4 of the
// 0..4 range) as one gesture; the menu then fades out by 30 % per frame.
TEST_F(MenuFrames, ReleaseOverAnItemSelectsItAsOneGesture) {
    open_fully();
    EXPECT_FALSE(anchor_hovered);
    point_at(11);
    step();
    const float before = menu.amount;
    release(MouseButton::Middle);
    step();
    EXPECT_EQ(selected, std::vector<size_t>{11});
    EXPECT_FALSE(menu.open);
    EXPECT_FLOAT_EQ(menu.amount, before * 0.7f);
    settle();
    EXPECT_EQ(host->take(), (std::vector<std::string>{"begin Type", "set Type 0.750000", "end Type"}));
    ASSERT_EQ(host->values.size(), 1u);
    EXPECT_FLOAT_EQ(host->values[0], 0.75f);
    EXPECT_LT(menu.amount, 0.2f);

    // A quick middle click on an item while the menu fades selects nothing.
    open_fully();
    point_at(3);
    step();
    release(MouseButton::Middle);
    step();
    EXPECT_EQ(selected, (std::vector<size_t>{11, 3}));
    ASSERT_GT(menu.amount, 0.2f);
    press(MouseButton::Middle);
    step();
    release(MouseButton::Middle);
    step();
    EXPECT_EQ(selected, (std::vector<size_t>{11, 3})) << "a closed menu selects nothing";
}

TEST_F(MenuFrames, ReleaseOverNoItemClosesWithoutAnEdit) {
    open_fully();
    const auto r = label_box(items[2], x, y, 2, menu.amount);
    move(r.x1 + 50, (r.y0 + r.y1) / 2);  // just beyond the hit box's right edge
    EXPECT_EQ(step(), cursor::arrow);
    move(r.x1 + 49, (r.y0 + r.y1) / 2);
    EXPECT_EQ(step(), cursor::pointing_hand) << "the hit box reaches 50 units beside the label";
    move(r.x1 + 50, (r.y0 + r.y1) / 2);
    step();
    release(MouseButton::Middle);
    step();
    EXPECT_FALSE(menu.open);
    settle();
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(host->take().empty());
}

// Two-line labels whose hit boxes overlap: a release in the overlap selects
// one item, the upper one, and only that one lights up.
TEST_F(MenuFrames, OneReleaseSelectsOneItemWhereHitBoxesOverlap) {
    static constexpr std::array<std::string_view, 2> tall{"upper\nlabel", "lower\nlabel"};
    items = tall;
    const auto upper = label_box(tall[0], x, y, 0), lower = label_box(tall[1], x, y, 1);
    ASSERT_GT(upper.y1 + 2, lower.y0 - 2) << "the boxes must overlap for this test";
    open_fully();
    move(x + 5, (upper.y1 + lower.y0) / 2);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_GT(menu.hover[0], 0.9f);
    EXPECT_LT(menu.hover[1], 0.1f);
    release(MouseButton::Middle);
    step();
    EXPECT_EQ(selected, std::vector<size_t>{0});
    settle();
    EXPECT_EQ(host->take(), (std::vector<std::string>{"begin Type", "set Type 0.812500", "end Type"}));
}

// Each table's labels in display order and the value each selection sets;
// an index past a table falls back to its fixed value.
TEST(MenuTables, LabelsAndValues) {
    using V = std::vector<std::string_view>;
    const auto labels = [](std::span<const std::string_view> s) { return V(s.begin(), s.end()); };
    EXPECT_EQ(labels(menus::distortion_items), (V{"clean", "subtle", "heavy", "warm", "fuzz", "chew", "fold"}));
    EXPECT_EQ(labels(menus::filter_type_items), (V{"low6", "low12", "low18", "low24", "high6", "high12", "high18",
                                                   "high24", "band", "lpbp", "hpbp", "peak"}));
    EXPECT_EQ(labels(menus::modulator_items),
              (V{"control voltage", "envelope input", "envelope sidechain", "oscillator saw", "oscillator square",
                 "oscillator triangle", "oscillator sine"}));
    EXPECT_EQ(labels(menus::channel_items), (V{"mid", "side", "left", "right", "stereo"}));

    const std::vector<int32_t> distortion{0, 1, 2, 3, 4, 5, 6, 6};
    const std::vector<float> type{3.25f, 3.5f, 3.75f, 0.0f, 2.75f, 2.5f, 2.25f, 2.0f, 1.0f, 0.5f, 1.5f, 3.0f, 3.0f};
    const std::vector<int32_t> modulator{6, 4, 5, 2, 3, 1, 0, 0};
    const std::vector<int32_t> channel{3, 4, 1, 2, 0, 0};
    for (size_t i = 0; i < distortion.size(); ++i) EXPECT_EQ(menus::distortion_value(i), distortion[i]) << i;
    for (size_t i = 0; i < type.size(); ++i) EXPECT_EQ(menus::filter_type_value(i), type[i]) << i;
    for (size_t i = 0; i < modulator.size(); ++i) EXPECT_EQ(menus::modulator_value(i), modulator[i]) << i;
    for (size_t i = 0; i < channel.size(); ++i) EXPECT_EQ(menus::channel_value(i), channel[i]) << i;
    EXPECT_EQ(menus::distortion_value(SIZE_MAX), 6);
}
