/*
 * Gathers machine and host facts for a crash report. It finds the plug-in format from the path of
 * the loaded library, the host from the process's executable name, the CPU from /proc/cpuinfo, the
 * OS from os-release plus uname, and RAM from sysinfo. runtime_info combines these into a
 * RuntimeInfo, and to_json turns it into JSON. Nothing is cached: every call rereads the files and
 * system calls.
 */
#include "zorvik/harness/info.h"

#include <dlfcn.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "../util/files.h"
#include "../util/text.h"

namespace zorvik::harness::info {
namespace {

#if defined(__APPLE__)
// Fixed at compile time and reported as pc_arch; it is not detected at run time.
constexpr std::string_view kTarget = "x86_64-apple-darwin";
#else
constexpr std::string_view kTarget = "x86_64-unknown-linux-gnu";
#endif

// needle is a lower-case substring of the executable's file name; name is what the report shows.
struct HostRow {
    std::string_view needle;
    std::string_view name;
};

// Searched in order: the first needle found in the lower-cased executable name wins.
constexpr auto kHosts = std::to_array<HostRow>({
    {"reaper", "Reaper"},
    {"bitwig", "BitwigStudio"},
    {"ableton", "AbletonLive"},
    {"osxfl", "FLStudio"},
    {"fl64", "FLStudio"},
    {"ilbridge", "FLStudio"},
    {"final cut pro", "FinalCut"},
    {"adobe premiere", "AdobePremiere"},
    {"waveburner", "WaveBurner"},
#if defined(__APPLE__)
    {"garageband", "AppleGarageBand"},
    {"mainstage", "AppleMainStage"},
    {"logic", "AppleLogicPro"},
    {"auvaltool", "AppleAuval"},
    {"auhostingservicexpc", "AppleLogicPro"},
#endif
    {"pro tools", "AvidProTools"},
    {"nuendo", "SteinbergNuendo"},
    {"cubase", "SteinbergCubase"},
    {"vstbridgeapp", "SteinbergCubase"},
    {"wavelab", "SteinbergWavelab"},
    {"audacity", "Audacity"},
    {"waveform", "TracktionWaveform"},
    {"tracktion", "Tracktion"},
    {"digital performer", "DigitalPerformer"},
    {"studio one", "StudioOne"},
    {"cakewalk", "Cakewalk"},
    {"renoise", "Renoise"},
    {"resolve", "DaVinciResolve"},
    {"ardour", "Ardour"},
    {"audition", "AdobeAudition"},
    {"sonar", "CakewalkSonar"},
    {"rm-host", "MuseReceptor"},
    {"sam", "MagixSamplitude"},
    {"luna", "Luna"},
    {"sadie", "Sadie"},
    {"vienna ensemble pro", "ViennaEnsemblePro"},
    {"maschine", "Maschine"},
    {"pluginval", "Pluginval"},
});

// Only A to Z change, so the bytes of multibyte UTF-8 characters pass through as they are.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

// A text of only whitespace gives an empty view; for example "  x \r" gives "x".
std::string_view trim(std::string_view s) {
    static constexpr std::string_view kSpace = " \t\r\n";
    const size_t first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Value of the first "key<sep>value" line of a text, trimmed.
std::optional<std::string_view> field(std::string_view text, std::string_view key, char sep) {
    // Keys are trimmed before comparing, so the tab in cpuinfo's "model name\t: ..." still
    // matches. The result is a view into text, so text must outlive it.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const size_t at = line.find(sep);
        // The split is at the first separator only, so "A=b=c" gives "b=c" for key "A".
        if (at != std::string_view::npos && trim(line.substr(0, at)) == key) return trim(line.substr(at + 1));
    }
    return std::nullopt;
}

std::optional<std::string> processor_brand() {
    const auto cpuinfo = util::read_file("/proc/cpuinfo");
    if (!cpuinfo) return std::nullopt;
    // Only the first processor's entry is read; a missing or empty brand gives no CPU field.
    const auto brand = field(*cpuinfo, "model name", ':');
    if (!brand || brand->empty()) return std::nullopt;
    return std::string(*brand);
}

// The distribution's PRETTY_NAME (os-release values may be quoted) and the kernel
// release, e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
std::optional<std::string> os_version() {
    std::string text;
    auto release = util::read_file("/etc/os-release");
    if (!release) release = util::read_file("/usr/lib/os-release");
    if (release) {
        if (auto pretty = field(*release, "PRETTY_NAME", '=')) {
            // Quotes are removed only when both ends carry the same mark; "\"Debian 12\"" becomes
            // Debian 12.
            if (pretty->size() >= 2 && (pretty->front() == '"' || pretty->front() == '\'') &&
                pretty->back() == pretty->front())
                *pretty = pretty->substr(1, pretty->size() - 2);
            // A backslash is dropped and the next character kept, so a\"b becomes a"b; a final
            // lone backslash stays.
            for (size_t i = 0; i < pretty->size(); ++i) {
                if ((*pretty)[i] == '\\' && i + 1 < pretty->size()) ++i;
                text.push_back((*pretty)[i]);
            }
        }
    }
    struct utsname uts {};
    // The kernel part is added even without os-release, giving just "Linux 6.1.0".
    if (::uname(&uts) == 0) {
        if (!text.empty()) text.append(", ");
        text.append(uts.sysname).append(" ").append(uts.release);
    }
    // One invalid UTF-8 byte drops the whole OS string rather than part of it.
    if (text.empty() || !util::utf8_valid(text)) return std::nullopt;
    return text;
}

std::string library_path() {
    Dl_info dl{};
    // Looks up the address of runtime_info, so the path is the shared object holding this code
    // (the plug-in), not the host program.
    if (::dladdr(reinterpret_cast<const void*>(&runtime_info), &dl) == 0 || dl.dli_fname == nullptr) return {};
    return dl.dli_fname;
}

std::string executable_path() {
    std::array<char, 4096> buf{};
    // readlink writes no terminating NUL, and a result that fills the buffer may be cut off, so it
    // is refused.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace

std::string_view display_name(WrapperType type) {
    switch (type) {
    case WrapperType::Vst3: return "Vst3";
    case WrapperType::Clap: return "Clap";
    case WrapperType::AUv2: return "AUv2";
    default: return "Unknown";
    }
}

// Lower-casing first lets ".VST3" match. A file inside a bundle also counts, so
// ".../Synth.vst3/Contents/x86_64-linux/Synth.so" gives Vst3. The first extension that matches
// wins.
WrapperType format_from_library_path(std::string_view path) {
    if (path.empty() || !util::utf8_valid(path)) return WrapperType::Unknown;
    const std::string lower = ascii_lower(path);
    const std::string_view p = lower;
    static constexpr std::array<std::pair<std::string_view, WrapperType>, 3> kBundles{{
        {".component", WrapperType::AUv2},
        {".clap", WrapperType::Clap},
        {".vst3", WrapperType::Vst3},
    }};
    for (const auto& [extension, type] : kBundles) {
        if (p.ends_with(extension)) return type;
        if (p.find(std::string(extension) + "/contents/") != std::string_view::npos) return type;
    }
    return WrapperType::Unknown;
}

// A path ending in '/' leaves an empty file name and gives an empty host. An unmatched name is
// returned lower-cased, so "/usr/bin/MyHost" gives "myhost".
std::string host_name_from_executable(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (file.empty() || file == "." || file == "..") return {};
    const std::string name = ascii_lower(util::utf8_lossy(file));
    for (const HostRow& row : kHosts)
        if (name.find(row.needle) != std::string::npos) return std::string(row.name);
    return name;
}

// The size is scaled by 2^-30 and rounded, so 16,706,000,000 bytes (about 15.56 GiB) gives 16, and
// anything under 0.5 GiB gives 0.
uint32_t ram_gigabytes(uint64_t bytes) {
    // round() is half away from zero; the float product only loses sub-gigabyte precision.
    const float gigabytes = std::round(static_cast<float>(bytes) * 0x1p-30f);
    if (!(gigabytes > 0.0f)) return 0;
    // Sizes beyond the uint32_t range are clamped instead of overflowing the cast.
    if (gigabytes >= 0x1p32f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(gigabytes);
}

RuntimeInfo runtime_info() {
    RuntimeInfo info;
    info.host_format = format_from_library_path(library_path());
    info.host_name = host_name_from_executable(executable_path());
    info.pc_arch = std::string(kTarget);
    info.pc_cpu = processor_brand();
    info.pc_os = os_version();
    struct sysinfo mem {};
    // totalram is counted in mem_unit blocks. If sysinfo fails, pc_ram keeps the value RuntimeInfo
    // starts with.
    if (::sysinfo(&mem) == 0) info.pc_ram = ram_gigabytes(uint64_t(mem.totalram) * mem.mem_unit);
    return info;
}

nlohmann::ordered_json to_json(const RuntimeInfo& info) {
    static constexpr std::array<const char*, 3> kSerialised{"vst3", "clap", "auv2"};
    // The enum's numeric value indexes kSerialised, so any value of 3 or more serialises as null.
    const auto format = static_cast<size_t>(info.host_format);
    const auto optional_text = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    // ordered_json keeps the keys in the order they are inserted below.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["host_format"] = format < kSerialised.size() ? nlohmann::ordered_json(kSerialised[format]) : nullptr;
    out["host_name"] = info.host_name;
    out["pc_arch"] = info.pc_arch;
    out["pc_cpu"] = optional_text(info.pc_cpu);
    out["pc_os"] = optional_text(info.pc_os);
    out["pc_ram"] = info.pc_ram;
    return out;
}

}  // namespace zorvik::harness::info
