/*
 * Checks two framework tables against hand-built values: every entry of the layout list gets its
 * composed display name and a sidechain as wide as its main input, and the parameter hash matches
 * a 31-multiplier rolling hash reference.
 */
#include <gtest/gtest.h>

#include "framework/layout.h"
#include "framework/param.h"

TEST(Layout, NamesComposedFromChannelCounts) {
    const char* expected[] = {"Stereo with sidechain", "Mono with sidechain",
                              "3 inputs, 3 outputs, with sidechain", "4 inputs, 4 outputs, with sidechain",
                              "5 inputs, 5 outputs, with sidechain", "6 inputs, 6 outputs, with sidechain",
                              "7 inputs, 7 outputs, with sidechain", "8 inputs, 8 outputs, with sidechain"};
    for (size_t i = 0; i < framework::kLayouts.size(); ++i) {
        EXPECT_EQ(framework::layout_name(framework::kLayouts[i]), expected[i]);
        // Every layout's auxiliary (sidechain) input must have the same channel count as its main
        // input.
        EXPECT_EQ(framework::kLayouts[i].aux_inputs, framework::kLayouts[i].main_inputs);
    }
}

TEST(ParamHash, ThirtyOneBitRollingHash) {
    // h = h*31 + byte, 32-bit wrap, top bit cleared; computed by hand.
    EXPECT_EQ(framework::param_hash("fr"), 102u * 31u + 114u);
    EXPECT_EQ(framework::param_hash(""), 0u);
    // The reference masks to 32 bits on each step to copy the wrapping arithmetic, and clears the
    // top bit only once, at the end.
    uint64_t h = 0;
    for (char c : std::string("mofrsy")) h = (h * 31 + uint8_t(c)) & 0xffffffffu;
    EXPECT_EQ(framework::param_hash("mofrsy"), uint32_t(h) & 0x7fffffffu);
}
