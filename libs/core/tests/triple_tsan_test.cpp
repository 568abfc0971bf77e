// The triple buffer under a real writer and reader thread; built with
// ThreadSanitizer, which reports any access to a slot by both threads at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "zorvik/sync/triple.h"

namespace {

// Every word derives from the sequence number, so a torn record shows.
struct Record {
    uint64_t seq = 0;
    std::array<uint64_t, 61> words{};

    void fill(uint64_t n) {
        seq = n;
        for (size_t i = 0; i < words.size(); ++i) words[i] = n * 1000003u + i;
    }
    bool whole() const {
        for (size_t i = 0; i < words.size(); ++i)
            if (words[i] != seq * 1000003u + i) return false;
        return true;
    }
};

TEST(TripleThreads, ReaderSeesWholeRecordsInOrderAndTheNewestAtTheEnd) {
    auto t = zorvik::sync::Triple<Record>::from_fn([] {
        Record r;
        r.fill(0);
        return r;
    });
    std::atomic<bool> done{false};
    uint64_t last_written = 0;

    std::thread writer([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            auto w = t.write();
            w->fill(++last_written);
        }
        done.store(true);
    });

    uint64_t last_seen = 0;
    uint64_t changes = 0;
    bool ok = true;
    while (!done.load() && ok) {
        auto r = t.read();
        ok = r->whole() && r->seq >= last_seen;
        EXPECT_TRUE(r->whole()) << "torn record " << r->seq;
        EXPECT_GE(r->seq, last_seen) << "went backwards";
        changes += r->seq != last_seen;
        last_seen = r->seq;
    }
    writer.join();

    auto r = t.read();
    EXPECT_TRUE(r->whole());
    EXPECT_EQ(r->seq, last_written);
    EXPECT_GT(changes, 1u) << "the reader never overlapped the writer";
}

}  // namespace
