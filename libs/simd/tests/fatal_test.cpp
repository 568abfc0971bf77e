/*
 * Death tests run fatal in a child process and match its standard error: the message and newline,
 * then what the hook writes, a hook that itself fails, and the caller's location. The last test
 * swaps hooks in this process and leaves none installed.
 */
#include "zorvik/fatal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <source_location>
#include <string>

namespace {

void echo_hook(std::string_view message, std::string_view) {
    const std::string line = "hook saw [" + std::string(message) + "]\n";
    (void)::write(STDERR_FILENO, line.data(), line.size());
}

// The nested fatal finds the per-thread guard set, so it skips the hook and aborts, and its
// message follows the first.
void failing_hook(std::string_view, std::string_view) { zorvik::fatal("second failure"); }

void location_hook(std::string_view, std::string_view location) {
    const std::string line = "at [" + std::string(location) + "]\n";
    (void)::write(STDERR_FILENO, line.data(), line.size());
}

TEST(FatalDeathTest, WritesTheExactMessageThenAborts) {
    EXPECT_DEATH(zorvik::fatal("channel index out of bounds"), ::testing::HasSubstr("channel index out of bounds\n"));
}

TEST(FatalDeathTest, RunsTheHookOnceWithTheMessage) {
    EXPECT_DEATH(
        {
            zorvik::set_fatal_hook(echo_hook);
            zorvik::fatal("call begin_pass() first");
        },
        ::testing::HasSubstr("call begin_pass() first\nhook saw [call begin_pass() first]\n"));
}

TEST(FatalDeathTest, AFailureInsideTheHookStillAborts) {
    EXPECT_DEATH(
        {
            zorvik::set_fatal_hook(failing_hook);
            zorvik::fatal("first failure");
        },
        ::testing::HasSubstr("first failure\nsecond failure\n"));
}

TEST(FatalDeathTest, TheHookGetsTheCallersLocation) {
    // Captured here and passed explicitly, so the expected string names this line exactly.
    const std::source_location here = std::source_location::current();
    const std::string expected = "at [" + std::string(here.file_name()) + ":" + std::to_string(here.line()) + ":" +
                                 std::to_string(here.column()) + "]\n";
    EXPECT_DEATH(
        {
            zorvik::set_fatal_hook(location_hook);
            zorvik::fatal("somewhere", here);
        },
        ::testing::HasSubstr(expected));
}

// A new hook replaces the old one and gets it back, to hand failures on to it.
TEST(Fatal, SettingAHookReturnsTheOneItReplaces) {
    // Expects no hook at the start: the death tests install theirs only in the child process.
    EXPECT_EQ(zorvik::set_fatal_hook(echo_hook), nullptr);
    EXPECT_EQ(zorvik::set_fatal_hook(failing_hook), &echo_hook);
    EXPECT_EQ(zorvik::set_fatal_hook(nullptr), &failing_hook);
}

}  // namespace
