// The crash handler as the plug-in ships it: the vendor's endpoint, built-in roots.
#include <gtest/gtest.h>

#include <csignal>

#include "support.h"

namespace zorvik::test {
namespace {

// The shipped library cannot be pointed elsewhere: it holds no test override,
// keeps its endpoint scrambled, and carries the public roots itself.
TEST(ReleaseCrashHandler, EndpointAndRootsAreBuiltIn) {
    const std::string archive = read_text(ZORVIK_CORE_ARCHIVE);
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(archive.find("ZORVIK_TEST_CRASH"), std::string::npos);
    EXPECT_EQ(archive.find(ZORVIK_CRASH_ENDPOINT_TEXT), std::string::npos);
    EXPECT_NE(archive.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
}

// The vendor's address cannot be reached from here: the log is still written and
// the failure still goes on to the previous hook.
TEST(ReleaseCrashHandler, UnreachableServiceStillLogsAndChains) {
    const auto data = fresh_dir("release-crash");
    const ChildRun run = run_child("fatal", {{"XDG_DATA_HOME", data.string()}});
    EXPECT_EQ(run.signal, SIGABRT);
    const std::string mark = std::string(kPreviousHookMark) + std::string(kCrashMessage) + " @ " + location_text(kCrashSite);
    EXPECT_NE(run.error_output.find(mark), std::string::npos) << run.error_output;
    const std::string log = read_text(data / "zorvik" / "crash.log");
    EXPECT_TRUE(log.starts_with("CRASH REPORT (pemrix 1.0.1)\n")) << log;
    EXPECT_TRUE(log.ends_with(" (Unknown)\n")) << log;
}

}  // namespace
}  // namespace zorvik::test
