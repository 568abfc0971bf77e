#include "zorvik/fatal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void echo_hook(std::string_view message) {
    const std::string line = "hook saw [" + std::string(message) + "]\n";
    (void)::write(STDERR_FILENO, line.data(), line.size());
}

void failing_hook(std::string_view) { zorvik::fatal("second failure"); }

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

TEST(Fatal, HookIsSetOnlyOnce) {
    EXPECT_TRUE(zorvik::set_fatal_hook(echo_hook));
    EXPECT_FALSE(zorvik::set_fatal_hook(failing_hook));
}

}  // namespace
