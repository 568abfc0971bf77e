/*
 * Tests BlockBuffer: zero-filled, 64-byte-aligned storage, channel-major layout, views cut by
 * samples and channels that write through to the owner, and the messages that stop out-of-range
 * access.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "zorvik_dsp/block/buffer.h"

namespace {

using zorvik_dsp::BlockBuffer;
using zorvik_dsp::BlockBufferRef;

// Encodes channel and sample in the value, so cell(1, 2) = 1002 and a misplaced read shows where
// it came from.
float cell(size_t c, size_t s) { return float(c * 1000 + s); }

TEST(BlockBuffer, ChannelMajorLayoutAndViews) {
    const BlockBuffer<float> zero(2048, 2);
    EXPECT_EQ(zero.len(), 4096u);
    for (size_t c = 0; c < 2; ++c)
        for (float x : zero.as_ref().get_channel(c)) ASSERT_EQ(x, 0.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(zero.as_ref().get_channel(0).data()) % 64, 0u);

    auto b = BlockBuffer<float>::from_fn(8, 3, cell);
    const BlockBufferRef<float> all = b.as_ref();
    EXPECT_EQ(all.channels(), 3u);
    EXPECT_EQ(all.samples(), 8u);
    // Channel c is the run starting at c·samples.
    EXPECT_EQ(all.get_channel(1).data(), all.get_channel(0).data() + 8);
    for (size_t c = 0; c < 3; ++c)
        for (size_t s = 0; s < 8; ++s) ASSERT_EQ(all.get_channel(c)[s], cell(c, s));

    // Cut views keep the owner's stride.
    const auto cut = b.as_mut().range_samples(3).range_channels(2);
    EXPECT_EQ(cut.samples(), 3u);
    EXPECT_EQ(cut.channels(), 2u);
    EXPECT_THAT(cut.get_channel(1), ::testing::ElementsAre(cell(1, 0), cell(1, 1), cell(1, 2)));
    // A write through the view lands in b, so the read-only view all sees −1 at channel 1, sample
    // 2.
    cut.get_channel_mut(1)[2] = -1.0f;
    EXPECT_EQ(all.get_channel(1)[2], -1.0f);

    EXPECT_EQ(all.range_samples(0).samples(), 0u);
    EXPECT_EQ(all.range_samples(0).get_channel(2).size(), 0u);
    EXPECT_EQ(all.range_channels(0).channels(), 0u);
    EXPECT_EQ(all.range_samples(8).samples(), 8u);
}

TEST(BlockBufferDeathTest, OutOfRangeAccessStopsWithItsMessage) {
    BlockBuffer<float> b(16, 2);
    const auto view = b.as_mut();
    EXPECT_DEATH(view.get_channel(2), ::testing::HasSubstr("channel index out of bounds\n"));
    EXPECT_DEATH(view.get_channel_mut(2), ::testing::HasSubstr("channel index out of bounds\n"));
    // After range_channels(1) only index 0 is valid, although the owner has two channels.
    EXPECT_DEATH(view.range_channels(1).get_channel(1), ::testing::HasSubstr("channel index out of bounds\n"));
    EXPECT_DEATH(view.range_samples(17), ::testing::HasSubstr("assertion failed: range.end <= self.length\n"));
    // Likewise the sample range is checked against the view's 4 samples, not the owner's 16.
    EXPECT_DEATH(view.range_samples(4).range_samples(5), ::testing::HasSubstr("assertion failed: range.end <= self.length\n"));
    EXPECT_DEATH(view.range_channels(3), ::testing::HasSubstr("assertion failed: range.end <= self.channels\n"));
}

}  // namespace
