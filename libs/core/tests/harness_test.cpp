#include "zorvik/harness/harness.h"

#include <gtest/gtest.h>

#include "zorvik/fatal.h"

namespace zorvik::harness {
namespace {

TEST(Harness, UsedBeforeInitialisationStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, never initialised
    EXPECT_DEATH(update_available(), "harness is not initialized");
}

TEST(Harness, UpdateNoticeFollowsTheNewestVersion) {
    __init_harness("pemrix", "1.0.1");
    __init_harness("other", "9.9.9");  // ignored: the first call's version holds
    EXPECT_EQ(update_available(), nullptr);

    set_newest_version("1.0.2");
    const std::shared_ptr<const std::string> held = update_available();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held, "1.0.2");

    set_newest_version("0.9");  // versions are not ordered: any other one counts
    ASSERT_NE(update_available(), nullptr);
    EXPECT_EQ(*update_available(), "0.9");
    EXPECT_EQ(*held, "1.0.2");  // a reference handed out outlives its replacement

    set_newest_version("1.0.1");
    EXPECT_EQ(update_available(), nullptr);
    set_newest_version("1.0.1 ");
    EXPECT_NE(update_available(), nullptr);
}

// At unload the crash handler leaves the chain of fatal-error hooks and puts
// back the one it replaced, unless a hook installed later sits on it (that one
// hands failures on to it, so it stays); a new initialisation starts afresh.
TEST(Harness, ReleaseKeepsTheHookChainWhole) {
    static constexpr FatalHook kHost = [](std::string_view, std::string_view) {};
    static constexpr FatalHook kLater = [](std::string_view, std::string_view) {};
    __release_harness();  // from no support state, whatever ran before in this process
    set_fatal_hook(kHost);
    __init_harness("pemrix", "1.0.1");
    const FatalHook crash = set_fatal_hook(kLater);
    ASSERT_NE(crash, kHost);
    ASSERT_NE(crash, nullptr);

    __release_harness();
    EXPECT_EQ(set_fatal_hook(crash), kLater);  // untouched: the later hook was on top

    __release_harness();
    EXPECT_EQ(set_fatal_hook(kHost), kHost);  // the crash handler has left; the host's hook is back

    __init_harness("pemrix", "1.0.2");
    EXPECT_EQ(set_fatal_hook(kHost), crash);  // installed again, over the host's hook
    set_fatal_hook(crash);
    set_newest_version("1.0.2");
    EXPECT_EQ(update_available(), nullptr);  // the new state holds the new version
}

}  // namespace
}  // namespace zorvik::harness
