#include "zorvik/harness/harness.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zorvik::harness
