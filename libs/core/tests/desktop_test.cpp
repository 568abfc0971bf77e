/*
 * Checks how the GUI opens web addresses and starts programs. desktop::open_url refuses malformed
 * or non-web addresses, and it hands an accepted one unchanged to an injected spawn function that
 * spawn_test records. context::open_url reaches that function only inside a Live frame.
 * spawn_process passes argv to the program without a shell.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zorvik/gui/context.h"
#include "zorvik/gui/desktop.h"
#include "spawn_recorder.h"

using namespace zorvik::gui;

namespace {

// A failure to start changes nothing.
constexpr auto fake_spawn = &spawn_test::record<false>;
using spawn_test::wait_for;

}  // namespace

TEST(Desktop, OnlyWebAddressesAreOpened) {
    for (const char* refused : {"", "file:///etc/passwd", "ftp://example.com", "javascript:alert(1)", "http://",
                                "https:", "-e http://x", "mailto:a@b.c", "http://a\nb", "HTTP//x"})
        EXPECT_FALSE(desktop::open_url(refused, fake_spawn)) << refused;
    // Shell syntax is harmless: the address is one argument of xdg-open.
    EXPECT_TRUE(desktop::open_url("HTTPS://zorvik.example/a b;$(rm -rf x)'", fake_spawn));
    // Exactly one recorded call shows that none of the ten refused addresses started anything. The
    // accepted address, with its case and shell characters intact, is the only argument after
    // xdg-open.
    const auto argvs = wait_for(1);
    ASSERT_EQ(argvs.size(), 1u) << "refused addresses start nothing";
    EXPECT_EQ(argvs[0], (std::vector<std::string>{"xdg-open", "HTTPS://zorvik.example/a b;$(rm -rf x)'"}));
}

TEST(Desktop, ContextOpensOnlyInAFrame) {
    EditorState state = EditorState::create();
    Engine engine(nullptr, state);
    engine.url_spawn = fake_spawn;
    // Recorded calls may persist across tests, so counts are taken relative to this starting
    // point.
    const size_t before = wait_for(0).size();
    {
        context::MeasureCells cells;
        context::State measure{context::Measure{&cells}};
        context::Scope scope(measure);
        // Under a Measure state this adds no record; only the Live call below does, as the back()
        // check confirms.
        context::open_url("http://measure.example");
    }
    {
        context::State live{context::Live{&engine, nullptr}};
        context::Scope scope(live);
        context::open_url("http://live.example");
    }
    const auto argvs = wait_for(before + 1);
    ASSERT_EQ(argvs.size(), before + 1);
    EXPECT_EQ(argvs.back()[1], "http://live.example");
}

TEST(Desktop, SpawnRunsTheProgramWithoutAShell) {
    const auto dir = std::filesystem::temp_directory_path() / ("pemrix_spawn_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "a;touch b").string();
    const char* argv[] = {"touch", name.c_str(), nullptr};
    EXPECT_TRUE(desktop::spawn_process(argv));
    EXPECT_TRUE(std::filesystem::exists(name)) << "the argument reached the program unchanged";
    // Through a shell, the ";" would have run a second touch and created b. The file's absence
    // shows the name reached touch as one argument.
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
    const char* missing[] = {"pemrix-no-such-program", nullptr};
    // A program that cannot be found makes spawn_process return false.
    EXPECT_FALSE(desktop::spawn_process(missing));
    std::filesystem::remove_all(dir);
}
