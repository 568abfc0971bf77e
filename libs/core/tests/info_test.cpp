/*
 * Table-driven checks of the runtime-info helpers, each a pure function of its input: the host
 * name taken from the executable path, the plug-in format taken from the library path, rounding of
 * memory to gigabytes, and the JSON record with its field order and nulls. The last test calls
 * runtime_info() on this machine and checks it against /proc/meminfo and /proc/cpuinfo, so it
 * depends on running as a Linux x86_64 test program.
 */
#include "zorvik/harness/info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "support.h"

namespace zorvik::harness::info {
namespace {

TEST(RuntimeInfo, HostNameFromTheExecutable) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Only the last path component is matched, without regard to case, and a few host names map to
    // a fixed display name. Unmatched names come back lowercased with spaces kept, and an empty
    // path or a trailing slash gives an empty name.
    for (const Case& c : {
             Case{"/usr/bin/bitwig-studio", "BitwigStudio"},
             Case{"/opt/Bitwig Studio/BITWIG", "BitwigStudio"},
             Case{"REAPER64", "Reaper"},
             Case{"/x/Ableton Live 12", "AbletonLive"},
             Case{"/x/FL64.exe", "FLStudio"},
             Case{"/x/ilbridge", "FLStudio"},
             Case{"/x/Pro Tools", "AvidProTools"},
             Case{"/x/VSTBridgeApp", "SteinbergCubase"},
             Case{"/x/Waveform Tracktion", "TracktionWaveform"},
             Case{"/x/tracktion", "Tracktion"},
             Case{"/x/Cakewalk Sonar", "Cakewalk"},
             Case{"/x/sonar", "CakewalkSonar"},
             Case{"/usr/lib/ardour8/ardour-8.4", "Ardour"},
             Case{"/x/samplitude", "MagixSamplitude"},
             Case{"/x/BusyBox", "busybox"},
             Case{"/x/rm-host", "MuseReceptor"},
             Case{"/x/Luna", "Luna"},
             Case{"/x/pluginval", "Pluginval"},
             // The macOS-only rows are not searched on Linux.
             Case{"/x/GarageBand", "garageband"},
             Case{"/x/Logic Pro X", "logic pro x"},
             Case{"/usr/bin/QTractor", "qtractor"},
             Case{"/x/My\xFFHost", "my\xEF\xBF\xBDhost"},
             Case{"", ""},
             Case{"/usr/bin/", ""},
         })
        EXPECT_EQ(host_name_from_executable(c.path), c.name) << c.path;
}

TEST(RuntimeInfo, FormatFromTheLibraryPath) {
    struct Case {
        const char* path;
        WrapperType format;
    };
    for (const Case& c : {
             // The extension is matched without regard to case, and on the last path component
             // that carries one, so a .clap inside a .vst3 bundle is Clap. A name merely
             // containing .vst3 gives Unknown, as does a component that is not valid UTF-8.
             Case{"/home/u/.clap/pemrix.clap", WrapperType::Clap},
             Case{"/X/PEMRIX.CLAP", WrapperType::Clap},
             Case{"/x/pemrix.clap/Contents/MacOS/pemrix", WrapperType::Clap},
             Case{"/home/u/.vst3/pemrix.vst3/Contents/x86_64-linux/pemrix.so", WrapperType::Vst3},
             Case{"/x/pemrix.vst3", WrapperType::Vst3},
             Case{"/L/pemrix.component", WrapperType::AUv2},
             Case{"/L/pemrix.component/Contents/MacOS/pemrix", WrapperType::AUv2},
             Case{"/x/a.vst3/Contents/b.clap", WrapperType::Clap},
             Case{"/x/pemrix.vst3.so", WrapperType::Unknown},
             Case{"/x/libpemrix.so", WrapperType::Unknown},
             Case{"/x/\xFF.clap", WrapperType::Unknown},
             Case{"", WrapperType::Unknown},
         })
        EXPECT_EQ(format_from_library_path(c.path), c.format) << c.path;
}

TEST(RuntimeInfo, MemoryRoundsToWholeGigabytes) {
    static constexpr uint64_t kGiB = uint64_t{1} << 30;
    struct Case {
        uint64_t bytes;
        uint32_t gigabytes;
    };
    for (const Case& c : {
             // Rounds to the nearest GiB with halves going up: 15.5 GiB gives 16, 15.4 gives 15,
             // 0.5 gives 1 and 0.25 gives 0. A byte count too large for the result saturates at
             // the largest uint32_t.
             Case{16 * kGiB, 16},
             Case{15 * kGiB + kGiB / 2, 16},
             Case{uint64_t(15.4 * double(kGiB)), 15},
             Case{kGiB / 2, 1},
             Case{kGiB / 4, 0},
             Case{0, 0},
             Case{~uint64_t{0}, ~uint32_t{0}},
         })
        EXPECT_EQ(ram_gigabytes(c.bytes), c.gigabytes) << c.bytes;
}

TEST(RuntimeInfo, SerialisedInOrderWithNulls) {
    RuntimeInfo info{WrapperType::Unknown, "reaper", "x86_64-unknown-linux-gnu", std::nullopt, std::nullopt, 16};
    // Keys come out in alphabetical order, an Unknown format and empty optionals are written as
    // null, and the integer RAM stays unquoted.
    EXPECT_EQ(to_json(info).dump(),
              R"({"host_format":null,"host_name":"reaper","pc_arch":"x86_64-unknown-linux-gnu",)"
              R"("pc_cpu":null,"pc_os":null,"pc_ram":16})");
    const std::pair<WrapperType, const char*> formats[] = {
        {WrapperType::Vst3, "\"vst3\""}, {WrapperType::Clap, "\"clap\""}, {WrapperType::AUv2, "\"auv2\""}};
    for (const auto& [format, text] : formats) {
        info = {format, "Bitwig", "a", "cpu \"9\"", "os", 0};
        // Quotes inside strings are escaped in the output.
        EXPECT_EQ(to_json(info).dump(), std::string(R"({"host_format":)") + text +
                                            R"(,"host_name":"Bitwig","pc_arch":"a","pc_cpu":"cpu \"9\"",)"
                                            R"("pc_os":"os","pc_ram":0})");
    }
    EXPECT_EQ(display_name(WrapperType::Vst3), "Vst3");
    EXPECT_EQ(display_name(WrapperType::Clap), "Clap");
    EXPECT_EQ(display_name(WrapperType::AUv2), "AUv2");
    EXPECT_EQ(display_name(WrapperType::Unknown), "Unknown");
}

// The record for this machine, checked against the kernel's own files.
TEST(RuntimeInfo, DescribesThisMachine) {
    const RuntimeInfo info = runtime_info();
    EXPECT_EQ(info.pc_arch, "x86_64-unknown-linux-gnu");
    EXPECT_EQ(info.host_format, WrapperType::Unknown);  // a test program, not a plug-in bundle
    // The name comes from this test executable's file name, which matches no known host, so it
    // passes through unchanged.
    EXPECT_EQ(info.host_name, "core_tests");

    const std::string meminfo = test::read_text("/proc/meminfo");
    const size_t at = meminfo.find("MemTotal:");
    ASSERT_NE(at, std::string::npos);
    // MemTotal is given in kB; at + 9 skips the 9-character label, and stod skips the spaces
    // before the number.
    const double kib = std::stod(meminfo.substr(at + 9));
    EXPECT_GE(info.pc_ram, 1u);
    // kB divided by 2^20 is GiB, and rounding to the nearest GiB keeps the reported value within 1
    // of it.
    EXPECT_LE(std::abs(double(info.pc_ram) - kib / (1 << 20)), 1.0);

    const std::string cpuinfo = test::read_text("/proc/cpuinfo");
    if (cpuinfo.find("model name") != std::string::npos) {
        ASSERT_TRUE(info.pc_cpu.has_value());
        EXPECT_NE(cpuinfo.find(*info.pc_cpu), std::string::npos);
        EXPECT_FALSE(info.pc_cpu->empty());
        // The CPU model must appear verbatim in /proc/cpuinfo, without the padding that follows
        // the field's colon.
        EXPECT_NE(info.pc_cpu->front(), ' ');
    }
    ASSERT_TRUE(info.pc_os.has_value());
    EXPECT_NE(info.pc_os->find("Linux"), std::string::npos) << *info.pc_os;
}

}  // namespace
}  // namespace zorvik::harness::info
