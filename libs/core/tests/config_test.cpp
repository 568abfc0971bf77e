/*
 * Tests the preferences store. A key splits at its first dot into a folder under the data
 * directory and a member of that folder's config.json, and each save rewrites that file whole,
 * with sorted members and shortest round-trip numbers. Missing, malformed or mistyped content
 * loads as absent, and a save over non-object content replaces it. Concurrent saves from threads
 * and forked processes must lose no key. All tests share the data directory under XDG_DATA_HOME,
 * so each uses its own folder.
 */
#include "zorvik/util/config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "support.h"

namespace {
enum class Style { Dark, Light };
}  // namespace

// Lists Style's names by position, so Style::Light is saved as "Light" and a name not listed, such
// as "Grey", loads as nullopt.
template <>
struct zorvik::config::EnumNames<Style> {
    static constexpr std::array names{"Dark", "Light"};
};

namespace zorvik::config {
namespace {

// Where a key's folder part lands: "layout.zeta" is stored in data_dir()/layout/config.json.
std::filesystem::path file_of(std::string_view folder) { return data_dir() / folder / "config.json"; }

// Sets up raw content before a save or load, creating the folder first; binary mode keeps the
// bytes exactly as given.
void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Config, DataDirectoryFollowsTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A relative XDG value is ignored in favour of the home fallback; with neither usable, the
    // directory is relative to the working directory.
    for (const Case& c : {
             Case{"/x/data", "/home/u", "/x/data/zorvik"},
             Case{"relative", "/home/u", "/home/u/.local/share/zorvik"},
             Case{nullptr, "/home/u", "/home/u/.local/share/zorvik"},
             Case{"", "", "./zorvik"},
             Case{nullptr, nullptr, "./zorvik"},
         })
        EXPECT_EQ(detail::data_dir_for(c.xdg, c.home), c.expected) << (c.xdg ? c.xdg : "null");

    // The environment running the tests must set XDG_DATA_HOME to an absolute path, and the
    // directory is expected to exist.
    EXPECT_EQ(data_dir(), std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "zorvik");
    EXPECT_TRUE(std::filesystem::is_directory(data_dir()));
}

TEST(Config, KeysSplitAtTheFirstDot) {
    using Split = std::pair<std::string_view, std::string_view>;
    EXPECT_EQ(detail::split_key("pemrix.user_scale"), Split("pemrix", "user_scale"));
    EXPECT_EQ(detail::split_key("a.b.c"), Split("a", "b.c"));
    // A key without a dot names a folder with an empty member name, which is saved as "".
    EXPECT_EQ(detail::split_key("plain"), Split("plain", ""));

    save_pref("twodots.x.y", true);
    save_pref("nodot", false);
    EXPECT_EQ(test::read_text(file_of("twodots")), "{\n  \"x.y\": true\n}");
    EXPECT_EQ(test::read_text(file_of("nodot")), "{\n  \"\": false\n}");
    EXPECT_EQ(load_pref<bool>("twodots.x.y"), true);
    EXPECT_EQ(load_pref<bool>("nodot"), false);
}

// Each save rewrites the whole file: all members sorted by bytes, unknown ones kept.
TEST(Config, SavesWriteTheExactLayout) {
    save_pref("layout.zeta", true);
    EXPECT_EQ(test::read_text(file_of("layout")), "{\n  \"zeta\": true\n}");

    // Unknown members, nested ones included, must survive later saves. Byte order puts "Zed"
    // before "alpha" because uppercase letters sort below lowercase ones.
    write_file(file_of("layout"), R"({"zeta": true, "unknown": {"b": [1, 2], "a": "x", "e": [], "o": {}}, "Zed": 2})");
    save_pref("layout.scale", 1.1f);
    save_pref("layout.alpha", 0.25);
    save_pref("layout.style", Style::Light);
    // NaN is written as null, and null loads as nullopt.
    save_pref("layout.nan", std::numeric_limits<float>::quiet_NaN());
    save_pref("layout.whole", 3.0f);
    save_pref("layout.zeta", false);

    EXPECT_EQ(test::read_text(file_of("layout")),
              "{\n"
              "  \"Zed\": 2,\n"
              "  \"alpha\": 0.25,\n"
              "  \"nan\": null,\n"
              "  \"scale\": 1.100000023841858,\n"
              "  \"style\": \"Light\",\n"
              "  \"unknown\": {\n"
              "    \"a\": \"x\",\n"
              "    \"b\": [\n"
              "      1,\n"
              "      2\n"
              "    ],\n"
              "    \"e\": [],\n"
              "    \"o\": {}\n"
              "  },\n"
              "  \"whole\": 3.0,\n"
              "  \"zeta\": false\n"
              "}");
    // 1.1f was stored through its double widening, 1.100000023841858, which converts back to
    // exactly 1.1f.
    EXPECT_EQ(load_pref<float>("layout.scale"), 1.1f);
    EXPECT_EQ(load_pref<double>("layout.alpha"), 0.25);
    EXPECT_EQ(load_pref<Style>("layout.style"), Style::Light);
    EXPECT_EQ(load_pref<float>("layout.nan"), std::nullopt);
    // An integer member loads as a float.
    EXPECT_EQ(load_pref<float>("layout.Zed"), 2.0f);
    EXPECT_EQ(load_pref<bool>("layout.zeta"), false);
}

TEST(Config, NumbersAreShortestRoundTripDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values up to 1234567890123456 keep a trailing .0, while 1e16 switches to exponent
    // form. Infinity is written as null and is not read back.
    for (const Case& c : {
             Case{1.25, "1.25"},
             Case{double(1.1f), "1.100000023841858"},
             Case{2.0, "2.0"},
             Case{-0.5, "-0.5"},
             Case{0.0, "0.0"},
             Case{100000.0, "100000.0"},
             Case{0.001, "0.001"},
             Case{1e300, "1e300"},
             Case{1.5e-9, "1.5e-9"},
             Case{1e16, "1e16"},
             Case{1234567890123456.0, "1234567890123456.0"},
             Case{std::numeric_limits<double>::infinity(), "null"},
         }) {
        save_pref("numbers.v", c.value);
        EXPECT_EQ(test::read_text(file_of("numbers")), "{\n  \"v\": " + std::string(c.text) + "\n}") << c.text;
        if (std::isfinite(c.value)) {
            EXPECT_EQ(load_pref<double>("numbers.v"), c.value) << c.text;
        }
    }
}

TEST(Config, UnusableFilesReadAsAbsent) {
    struct Case {
        const char* name;
        const char* content;  // null: no file
    };
    // Each case loads as nullopt for both bool and Style. The folder is expected to exist
    // afterwards even for "missing", where the test itself creates nothing.
    for (const Case& c : {
             Case{"missing", nullptr},
             Case{"empty", ""},
             Case{"broken", "{\"k\": tr"},
             Case{"array", "[true]"},
             Case{"trailing", "{\"k\": true} x"},
             Case{"null", "{\"k\": null}"},
             Case{"wrongtype", "{\"k\": \"yes\"}"},
         }) {
        const std::string folder = std::string("absent_") + c.name;
        if (c.content) write_file(file_of(folder), c.content);
        EXPECT_EQ(load_pref<bool>(folder + ".k"), std::nullopt) << c.name;
        EXPECT_EQ(load_pref<Style>(folder + ".k"), std::nullopt) << c.name;
        EXPECT_TRUE(std::filesystem::is_directory(data_dir() / folder)) << c.name;
    }
    // Surrounding whitespace is accepted. A member of the wrong type or an unknown enum name loads
    // as absent without hiding the other members.
    write_file(file_of("wellformed"), " {\"k\": true, \"n\": 2, \"s\": \"Dark\", \"u\": \"Grey\"}\n");
    EXPECT_EQ(load_pref<bool>("wellformed.k"), true);
    EXPECT_EQ(load_pref<float>("wellformed.n"), 2.0f);
    EXPECT_EQ(load_pref<Style>("wellformed.s"), Style::Dark);
    EXPECT_EQ(load_pref<Style>("wellformed.u"), std::nullopt);
    EXPECT_EQ(load_pref<float>("wellformed.k"), std::nullopt);
}

TEST(Config, SavingOverUnusableFiles) {
    // Not one JSON object: replaced by an object with the saved member only.
    for (const char* content : {"[1, 2]", "{broken", ""}) {
        write_file(file_of("replaced"), content);
        save_pref("replaced.k", true);
        EXPECT_EQ(test::read_text(file_of("replaced")), "{\n  \"k\": true\n}") << content;
    }
    // A file that cannot be opened (here a directory in its place): nothing happens.
    std::filesystem::create_directories(file_of("blocked"));
    save_pref("blocked.k", true);
    EXPECT_EQ(load_pref<bool>("blocked.k"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(file_of("blocked")));
    // No temporary file is left behind by any of these.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_dir()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// Writers in several threads of two processes at once: every key survives.
TEST(Config, ConcurrentSavesLoseNoKey) {
    // Two processes of four threads each save 25 distinct keys into the one folder "together", 200
    // keys in all. Saves that rewrote the file without excluding one another would drop keys.
    static constexpr int kProcesses = 2, kThreads = 4, kKeys = 25;
    const auto key = [](int p, int t, int k) {
        return "together.p" + std::to_string(p) + "t" + std::to_string(t) + "k" + std::to_string(k);
    };
    const auto save_all = [&](int p) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int k = 0; k < kKeys; ++k) save_pref(key(p, t, k), true);
            });
        for (auto& thread : threads) thread.join();
    };
    std::vector<pid_t> children;
    for (int p = 1; p < kProcesses; ++p) {
        // A child saves its own keys and leaves with _exit, skipping the parent's test teardown;
        // the parent writes as p = 0.
        const pid_t pid = ::fork();
        if (pid == 0) {
            save_all(p);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    save_all(0);
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A crash or failure in a child shows only through its exit status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Checked only after every thread and child has finished writing.
    for (int p = 0; p < kProcesses; ++p)
        for (int t = 0; t < kThreads; ++t)
            for (int k = 0; k < kKeys; ++k) EXPECT_EQ(load_pref<bool>(key(p, t, k)), true) << key(p, t, k);
}

}  // namespace
}  // namespace zorvik::config
