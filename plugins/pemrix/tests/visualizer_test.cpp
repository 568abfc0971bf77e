/*
 * Tests the visualizer's capture path: `copy_visualizer` folding a block of channels into one
 * capture ring by channel mode, the records a fresh `PlugShared` starts with, and the triple
 * through which the audio side publishes records while the editor reads one. `Block` gives each
 * channel distinct, predictable samples, so each case rebuilds its expected stream in `history`
 * and checks it against the ring's taps, newest first.
 */
#include "visualizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "plug.h"

namespace pemrix {
namespace {

using Ring = zorvik_dsp::heap::Buffer<float>;

// Channel c holds (c+1)·0.25 plus 0.001 per sample on even channels and minus it on odd ones, so
// left, right, mid, side and mean all differ. For example, sample 2 is 0.252 on channel 0 and
// 0.498 on channel 1.
struct Block {
    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;

    Block(size_t channels, size_t samples) : data(channels, std::vector<float>(samples)) {
        for (size_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < samples; ++i) data[c][i] = float(c + 1) * 0.25f + float(i) * 0.001f * float(c % 2 ? -1 : 1);
            pointers.push_back(data[c].data());
        }
    }
    float at(size_t c, size_t i) const { return data[c][i]; }
    // Starts from channel 0, so it needs at least one channel; the zero-channel case expects
    // Unchanged and never calls it.
    float mean(size_t i) const {
        float sum = data[0][i];
        for (size_t c = 1; c < data.size(); ++c) sum += data[c][i];
        return sum * (1.0f / float(data.size()));
    }
};

TEST(CopyVisualizer, AppendsWhatTheChannelModeHears) {
    enum class Expect { Left, Right, Mid, Side, Mean, Cleared, Unchanged };
    struct Case {
        uint32_t mode;
        size_t channels;
        size_t samples;
        Expect expect;
    };
    // Mono left, right and mid, channel counts other than two, and the unknown mode 9 all expect
    // the per-sample mean of the channels. Mono side expects a cleared ring.
    const Case cases[] = {
        {kModeLeft, 2, 100, Expect::Left},
        {kModeRight, 2, 100, Expect::Right},
        {kModeMid, 2, 100, Expect::Mid},
        {kModeSide, 2, 100, Expect::Side},
        {kModeStereo, 2, 100, Expect::Mean},
        {9, 2, 100, Expect::Mean},
        {kModeLeft, 1, 100, Expect::Mean},
        {kModeRight, 1, 100, Expect::Mean},
        {kModeMid, 1, 100, Expect::Mean},
        {kModeSide, 1, 100, Expect::Cleared},
        {kModeSide, 1, 0, Expect::Cleared},
        {kModeMid, 4, 100, Expect::Mean},
        {kModeLeft, 3, 100, Expect::Mean},
        {kModeSide, 3, 100, Expect::Mean},
        {kModeLeft, 2, 2000, Expect::Left},  // keeps the last 1024
        {kModeStereo, 2, 0, Expect::Unchanged},
        {kModeStereo, 0, 64, Expect::Unchanged},  // no channels: nothing, never NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " channels " << c.channels << " samples " << c.samples);
        const Block block(c.channels, c.samples);
        Ring ring(PlugVisualizer::kCaptureLength);
        // Ten samples of 9.0 sit in the ring first, so each case shows whether the copy appends
        // after them, clears them or leaves them alone.
        std::vector<float> history(10, 9.0f);  // what the ring held before
        ring.push_slice(history);

        copy_visualizer(block.pointers, c.samples, ring, c.mode);

        if (c.expect == Expect::Cleared) {
            // The position stays at 10 while every stored sample reads 0: clearing zeroes the
            // storage without rewinding the ring.
            EXPECT_EQ(ring.position(), 10u);
            for (float x : ring.storage()) ASSERT_EQ(x, 0.0f);
            continue;
        }
        if (c.expect != Expect::Unchanged) {
            for (size_t i = 0; i < c.samples; ++i) {
                switch (c.expect) {
                    case Expect::Left: history.push_back(block.at(0, i)); break;
                    case Expect::Right: history.push_back(block.at(1, i)); break;
                    case Expect::Mid: history.push_back((block.at(0, i) + block.at(1, i)) * 0.5f); break;
                    case Expect::Side: history.push_back((block.at(0, i) - block.at(1, i)) * 0.5f); break;
                    default: history.push_back(block.mean(i)); break;
                }
            }
        }
        // A run longer than the ring moves the position by the ring's length only.
        if (c.samples <= 1024) {
            // For example, 10 earlier samples plus 100 new ones put the position at 110.
            EXPECT_EQ(ring.position(), history.size() % 1024);
        }
        // `ctap(-k)` is the sample k steps before the newest. Taps older than the history read 0,
        // since the ring began zeroed. In the 2000-sample case only the newest 1024 of 2010
        // entries are compared.
        for (std::ptrdiff_t k = 0; k < 1024; ++k) {
            const float want = size_t(k) < history.size() ? history[history.size() - 1 - size_t(k)] : 0.0f;
            ASSERT_EQ(ring.ctap(-k), want) << "tap " << -k;
        }
    }
}

TEST(Visualizer, SharedStateStartsWithThreeSilentSlots) {
    const auto before = std::chrono::steady_clock::now();
    auto shared = std::make_shared<PlugShared>();
    // The first record holds a rate of 44100, no modulator computes, a timestamp not earlier than
    // construction, and three zeroed 1024-sample rings at position 0.
    EXPECT_EQ(shared->visualizer.state(), 6);
    auto r = shared->visualizer.read();
    EXPECT_EQ(r.slot(), 1);
    EXPECT_EQ(r->sample_rate, 44100.0f);
    EXPECT_EQ(r->limiter_reduction, 1.0f);  // no reduction before any audio
    EXPECT_EQ(r->modulator_computes, 0u);
    EXPECT_GE(r->timestamp, before);
    for (const Ring* ring : {&r->input, &r->output, &r->modulation}) {
        EXPECT_EQ(ring->capacity(), 1024u);
        EXPECT_EQ(ring->position(), 0u);
        for (float x : ring->storage()) ASSERT_EQ(x, 0.0f);
    }
    // The record read from the shared state starts on a 128-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&*r) % 128, 0u);
}

// The audio side's publication: rings copied with their positions, the
// editor's frame holds the newest record while later ones are written.
TEST(Visualizer, ReaderHoldsTheNewestRecordForAFrame) {
    VisualizerTriple triple = make_visualizer_triple();
    Ring input(PlugVisualizer::kCaptureLength);
    // Each publish pushes one sample into a local ring and copies the whole ring, position
    // included, into the triple's write slot along with a rate.
    auto publish = [&](float value, float rate) {
        input.push(value);
        auto w = triple.write();
        w->input.copy_from(input);
        w->sample_rate = rate;
    };
    publish(1.0f, 48000.0f);
    publish(2.0f, 96000.0f);
    {
        auto frame = triple.read();
        EXPECT_EQ(frame->sample_rate, 96000.0f);
        // A write made while `frame` is held leaves it on the second record. Only the read taken
        // after the scope ends sees the third.
        publish(3.0f, 44100.0f);
        EXPECT_EQ(frame->input.ctap(0), 2.0f);
        EXPECT_EQ(frame->input.ctap(-1), 1.0f);
        EXPECT_EQ(frame->input.position(), 2u);
    }
    EXPECT_EQ(triple.read()->input.ctap(0), 3.0f);
}

}  // namespace
}  // namespace pemrix
