/*
 * Tests heap::Buffer<float> as a ring: taps are checked against a plain history under random
 * pushes. It also covers newest-first indexing, runs longer than the ring, wrapping at the end of
 * storage, empty runs, reset, copy_from, alignment and the messages for misuse.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "zorvik_dsp/buffer/heap.h"

namespace {

using Ring = zorvik_dsp::heap::Buffer<float>;

// n consecutive values from start, so every sample in a run is distinct and a misplaced one shows.
std::vector<float> ramp(size_t n, float start) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

// Random pushes and runs (some longer than the ring) against a plain history of
// everything appended: ctap(-k) must be the k-th newest sample, 0 before any.
TEST(Ring, TapsFollowTheAppendHistory) {
    std::mt19937 rng(3);
    Ring ring(64);
    std::vector<float> history;
    float next = 1.0f;
    for (int step = 0; step < 300; ++step) {
        if (rng() % 3 == 0) {
            ring.push(next);
            history.push_back(next++);
        } else {
            // Runs of 0 to 149 samples, so many exceed the capacity of 64 and push_slice keeps
            // only their last 64.
            const auto run = ramp(rng() % 150, next);
            next += float(run.size());
            ring.push_slice(run);
            history.insert(history.end(), run.begin(), run.end());
        }
        for (std::ptrdiff_t k = 0; k < 64; ++k) {
            // Taps older than anything pushed read 0, because the storage starts zeroed.
            const float want = size_t(k) < history.size() ? history[history.size() - 1 - size_t(k)] : 0.0f;
            ASSERT_EQ(ring.ctap(-k), want) << "step " << step << " tap " << -k;
        }
        // Tap indices wrap modulo the capacity: 1 ≡ −63 (mod 64), the oldest slot.
        ASSERT_EQ(ring.ctap(1), ring.ctap(-63));
    }
}

TEST(Ring, NewestFirstTaps) {
    Ring ring(1024);
    EXPECT_EQ(ring.capacity(), 1024u);
    for (float x : ring.storage()) ASSERT_EQ(x, 0.0f);

    ring.push(7.0f);
    EXPECT_EQ(ring.ctap(0), 7.0f);
    ring.push_slice(std::vector<float>{1.0f, 2.0f});
    EXPECT_EQ(ring.ctap(0), 2.0f);
    EXPECT_EQ(ring.ctap(-1), 1.0f);
    EXPECT_EQ(ring.ctap(-2), 7.0f);

    // A run longer than the ring keeps its last 1024 samples.
    const auto run = ramp(3000, 0.0f);
    ring.push_slice(run);
    EXPECT_EQ(ring.ctap(0), 2999.0f);
    // The ring now holds 1976 … 2999, so ctap(1), the oldest slot, is 2999 − 1023 = 1976.
    EXPECT_EQ(ring.ctap(1), 2999.0f - 1023.0f);
    // Position was 3 after the first three samples, and 1024 more wrap it back to 3.
    EXPECT_EQ(ring.position(), (3u + 1024u) % 1024u);
}

TEST(Ring, RunsWrapAtTheEndOfStorage) {
    struct Case {
        size_t start;                 // position before the run
        std::vector<float> storage;   // whole storage after a run of 1..5
        size_t position;
    };
    // Capacity 8; positions reached by pushing `start` zeros first.
    const Case cases[] = {
        {5, {3, 4, 5, 0, 0, 0, 1, 2}, 2},  // two at the end, three at the start
        {7, {1, 2, 3, 4, 5, 0, 0, 0}, 4},  // first copy empty
        {0, {0, 1, 2, 3, 4, 5, 0, 0}, 5},
    };
    // For start 7 no slot is left after the position, so min(0, 5) = 0 and all five go to slots
    // 0–4; position becomes (7 + 5) & 7 = 4.
    for (const Case& c : cases) {
        Ring ring(8);
        for (size_t i = 0; i < c.start; ++i) ring.push(0.0f);
        ring.push_slice(ramp(5, 1.0f));
        EXPECT_THAT(std::vector<float>(ring.storage().begin(), ring.storage().end()), ::testing::ElementsAreArray(c.storage))
            << "start " << c.start;
        EXPECT_EQ(ring.position(), c.position) << "start " << c.start;
        EXPECT_EQ(ring.ctap(0), 5.0f);
    }
}

TEST(Ring, EmptyRunResetAndCopy) {
    Ring ring(16);
    ring.push_slice(ramp(10, 1.0f));
    // An empty run copies nothing and adds 0 to the position.
    ring.push_slice(std::vector<float>{});
    EXPECT_EQ(ring.position(), 10u);
    EXPECT_EQ(ring.ctap(0), 10.0f);

    Ring copy(16);
    copy.copy_from(ring);
    EXPECT_EQ(copy.position(), 10u);
    for (std::ptrdiff_t k = 0; k < 16; ++k) EXPECT_EQ(copy.ctap(-k), ring.ctap(-k));

    ring.reset();
    // reset clears only the contents, and the position stays 10.
    EXPECT_EQ(ring.position(), 10u);
    for (float x : ring.storage()) ASSERT_EQ(x, 0.0f);
    EXPECT_EQ(copy.ctap(0), 10.0f);  // the copy owns its storage

    EXPECT_EQ(reinterpret_cast<uintptr_t>(ring.storage().data()) % 64, 0u);
}

TEST(RingDeathTest, ProgrammingErrorsStop) {
    Ring big(1024);
    Ring small(512);
    EXPECT_DEATH(small.copy_from(big), ::testing::HasSubstr("assertion failed: self.capacity() == from.capacity()\n"));
    EXPECT_DEATH(big.copy_from(small), ::testing::HasSubstr("assertion failed: self.capacity() == from.capacity()\n"));
    EXPECT_DEATH(Ring(1000), ::testing::HasSubstr("ring capacity must be a power of two\n"));
    // Capacity 0 is rejected too, since zero has no single set bit.
    EXPECT_DEATH(Ring(0), ::testing::HasSubstr("ring capacity must be a power of two\n"));
}

}  // namespace
