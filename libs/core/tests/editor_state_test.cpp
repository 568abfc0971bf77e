/*
 * Checks EditorState's defaults, that a copy shares one state with its source, and that a size
 * read while another thread writes always returns a pair from one write.
 */
#include <gtest/gtest.h>

#include <thread>

#include "zorvik/gui/editor_state.h"

using zorvik::gui::EditorState;

TEST(EditorState, Defaults) {
    auto s = EditorState::create();
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(s.size(), (std::pair{500.0f, 500.0f}));
    EXPECT_EQ(s.scale(), 1.0f);
    auto clone = s;
    clone.set_open(true);
    EXPECT_TRUE(s.is_open());
}

TEST(EditorState, SizePairNeverTears) {
    auto s = EditorState::create();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 200000; ++i) {
            const float v = float(i % 1000);
            s.set_size(v, v * 2.0f);
        }
        stop = true;
    });
    while (!stop) {
        auto [w, h] = s.size();
        // Reads before the first write still see the default 500 x 500; every written pair has
        // height twice width.
        if (!(w == 500.0f && h == 500.0f)) {
            ASSERT_EQ(h, w * 2.0f);
        }
    }
    writer.join();
}
