#include "zorvik/sync/triple.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using zorvik::sync::Triple;

// Slot i holds i + 100 when built.
Triple<int> make() {
    int next = 100;
    return Triple<int>::from_fn([&] { return next++; });
}

TEST(Triple, StateByteFollowsEachStep) {
    Triple<int> t = make();
    EXPECT_EQ(t.state(), 6);  // ready 2, reader 1, writer 0
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&*t.read()) % 128, 0u);

    struct Step {
        char op;          // 'w' write, 'r' read
        int value;        // written, or expected when read
        uint8_t slot;     // slot used
        uint8_t after;    // state after the step
    };
    const Step steps[] = {
        {'r', 101, 1, 0x06},  // before any write: the reader's own slot 1, untouched
        {'w', 1, 0, 0x64},    // ready 0, writer 2, fresh
        {'r', 1, 0, 0x21},    // reader hands 1 back as ready and takes 0; fresh cleared
        {'r', 1, 0, 0x21},    // nothing new: the same slot again, still not fresh
        {'w', 2, 2, 0x52},    // ready 2, writer 1, fresh
        {'w', 3, 1, 0x61},    // ready 1, writer 2: two writes without a read
        {'r', 3, 1, 0x24},    // the newest; the reader's old slot 0 is ready again
        {'w', 4, 2, 0x46},
        {'w', 5, 0, 0x64},    // slot 0 held record 1 until now
    };
    for (const Step& s : steps) {
        if (s.op == 'w') {
            auto w = t.write();
            EXPECT_EQ(w.slot(), s.slot) << "write " << s.value;
            EXPECT_EQ(t.state() & 0x30, 0x30) << "write in progress";
            *w = s.value;
        } else {
            auto r = t.read();
            EXPECT_EQ(r.slot(), s.slot);
            EXPECT_EQ(*r, s.value);
            EXPECT_EQ(t.state() & 0x0c, 0x0c) << "read in progress";
        }
        EXPECT_EQ(t.state(), s.after) << s.op << " " << s.value;
    }
}

// A slot keeps its contents between roles: the writer sees the record it
// wrote two publications ago and may update it only in part.
TEST(Triple, SlotsKeepTheirContentsAcrossRoles) {
    Triple<int> t = make();
    { *t.write() = 1; }
    { *t.write() = 2; }
    auto w = t.write();
    EXPECT_EQ(*w, 1);
}

// The writer publishes while the reader holds its slot for a whole frame; the
// held record does not change and the next read gets the newest.
TEST(Triple, WriterNeverTouchesTheHeldSlot) {
    Triple<int> t = make();
    { *t.write() = 1; }
    {
        auto r = t.read();
        for (int i = 2; i <= 5; ++i) *t.write() = i;
        EXPECT_EQ(*r, 1);
    }
    EXPECT_EQ(*t.read(), 5);
}

}  // namespace
