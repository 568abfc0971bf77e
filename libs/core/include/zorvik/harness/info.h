#pragma once
// What the plug-in knows about the process it runs in, for crash reports.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik::harness::info {

// The plug-in format of the running instance.
enum class WrapperType : uint8_t { Vst3 = 0, Clap = 1, AUv2 = 2, Unknown = 3 };

// "Vst3", "Clap", "AUv2" or "Unknown".
std::string_view display_name(WrapperType type);

struct RuntimeInfo {
    WrapperType host_format = WrapperType::Unknown;
    std::string host_name;
    std::string pc_arch;
    std::optional<std::string> pc_cpu;
    std::optional<std::string> pc_os;
    uint32_t pc_ram = 0;  // whole gigabytes of 2^30 bytes
};

// Queries the system afresh; callable from any thread, a failing one included.
RuntimeInfo runtime_info();

// {"host_format","host_name","pc_arch","pc_cpu","pc_os","pc_ram"} in this order;
// an unknown format, processor or system text is null.
nlohmann::ordered_json to_json(const RuntimeInfo& info);

// The steps of runtime_info() that do not query the system.
// Format from the path of the library file that holds the plug-in's code.
WrapperType format_from_library_path(std::string_view path);
// Host's display name from its executable path: a known host's name, else the
// file name in lower case; empty without a file name.
std::string host_name_from_executable(std::string_view path);
// Total memory in bytes to whole gigabytes, rounded half away from zero, saturating.
uint32_t ram_gigabytes(uint64_t bytes);

}  // namespace zorvik::harness::info
