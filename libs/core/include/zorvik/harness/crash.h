#pragma once
// Crash handler: turns a fatal error of this plug-in's code into "crash.log" in
// the data directory and a JSON report sent to the vendor over HTTPS, then hands
// the error on to the hook that was installed before.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zorvik/harness/info.h"

namespace zorvik::harness::crash {

struct CrashDetails {
    std::optional<std::string> message;
    std::optional<std::string> location;  // "file:line:column"
    std::string backtrace;
};

struct CrashReport {
    std::string plugin_name;
    std::string plugin_version;
    CrashDetails crash;
    info::RuntimeInfo info;
};

// Installs the crash handler as the fatal-error hook on the first call in the
// process, keeping the hook it replaces; later calls change nothing.
void register_crash_handler(std::string name, std::string version);

// Puts the replaced hook back and frees the handler, when the crash handler is
// still the hook in place (one installed after it keeps it, so the chain stays
// whole). Afterwards register_crash_handler installs afresh.
void unregister_crash_handler();

// The handler's steps. panic_info captures the stack and the runtime information;
// generate_message rewrites "crash.log"; report_crash sends the report. Failures
// of the last two are swallowed.
CrashReport panic_info(std::optional<std::string_view> message, std::optional<std::string_view> location);
void generate_message(const CrashReport& report);
void report_crash(const CrashReport& report);

// The crash log's parts in order, each written by its own write; the system lines
// come from `now`, queried while writing.
std::vector<std::string> crash_log_parts(const CrashReport& report, const info::RuntimeInfo& now);
// The compact JSON report; nothing when it cannot be serialised.
std::optional<std::string> report_document(const CrashReport& report);

}  // namespace zorvik::harness::crash
