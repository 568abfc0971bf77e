#include "zorvik/harness/crash.h"

#include <backtrace.h>
#include <curl/curl.h>
#include <cxxabi.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>

#include "../util/files.h"
#include "../util/text.h"
#include "endpoint.h"
#include "zorvik/fatal.h"
#include "zorvik/util/config.h"

namespace zorvik::harness::crash {
namespace {

constexpr std::string_view kLogName = "crash.log";
constexpr long kTimeoutMs = 10'000;
constexpr long kMaxRedirects = 100;
constexpr int kMaxFrames = 128;

struct Handler {
    std::string name;
    std::string version;
    // The hook this handler replaced (null: none); set right after installation.
    std::atomic<FatalHook> previous{nullptr};
    backtrace_state* trace = nullptr;
};

// Guards installation and removal; the hook itself reads g_handler without it.
std::mutex g_install_mutex;
// Installed until the library is unloaded (unregister_crash_handler).
std::atomic<Handler*> g_handler{nullptr};
// Failures on several threads write their logs one after the other.
std::mutex g_log_mutex;

std::string demangle(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : name;
    std::free(plain);
    return out;
}

struct Frames {
    std::string text;
    int count = 0;
};

// One numbered entry per frame (inlined calls get their own), with the source
// position on a second line when the debug information has it:
//    3: zorvik::fatal(...)
//              at /src/fatal.cpp:42
int on_frame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
    auto& frames = *static_cast<Frames*>(data);
    if (!frames.text.empty()) frames.text.push_back('\n');
    std::string number;
    util::append_int(number, frames.count);
    frames.text.append(number.size() < 4 ? 4 - number.size() : 0, ' ').append(number).append(": ");
    if (function != nullptr) {
        frames.text.append(demangle(function));
    } else {
        frames.text.append("0x");
        util::append_int(frames.text, pc, 16);
    }
    if (file != nullptr) {
        frames.text.append("\n             at ").append(file).push_back(':');
        util::append_int(frames.text, line);
    }
    return ++frames.count >= kMaxFrames ? 1 : 0;
}

void ignore_error(void*, const char*, int) {}

std::string capture_backtrace(backtrace_state* trace) {
    if (trace == nullptr) return "<no backtrace>";
    Frames frames;
    backtrace_full(trace, /*skip=*/1, &on_frame, &ignore_error, &frames);
    return frames.text;
}

void post(const std::string& address, const std::string& body, const std::string& roots) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return;
    // Drop the form content type and the 100-continue wait curl adds to a POST by itself.
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type:");
    if (curl_slist* more = curl_slist_append(headers, "Expect:")) headers = more;
    curl_blob store{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};

    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Only the built-in roots: no system bundle or directory.
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &store);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_perform(curl);  // the outcome changes nothing: the failure is on its way out
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
}

void crash_hook(std::string_view message, std::string_view location) {
    Handler* handler = g_handler.load(std::memory_order_acquire);
    try {
        const CrashReport report = panic_info(message, location);
        generate_message(report);
        report_crash(report);
    } catch (...) {
        // Out of memory while reporting: the previous hook must still run.
    }
    const FatalHook previous = handler ? handler->previous.load(std::memory_order_acquire) : nullptr;
    if (previous != nullptr) previous(message, location);
}

}  // namespace

void register_crash_handler(std::string name, std::string version) {
    const std::lock_guard lock(g_install_mutex);
    if (g_handler.load(std::memory_order_acquire) != nullptr) return;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* handler = new Handler;
    handler->name = std::move(name);
    handler->version = std::move(version);
    handler->trace = backtrace_create_state(nullptr, /*threaded=*/1, &ignore_error, nullptr);
    g_handler.store(handler, std::memory_order_release);
    handler->previous.store(set_fatal_hook(&crash_hook), std::memory_order_release);
}

void unregister_crash_handler() {
    const std::lock_guard lock(g_install_mutex);
    Handler* handler = g_handler.load(std::memory_order_acquire);
    if (handler == nullptr) return;
    // A hook installed after ours hands failures on to ours: then ours stays,
    // so the chain behind it is never cut.
    if (!remove_fatal_hook(&crash_hook, handler->previous.load(std::memory_order_acquire))) return;
    g_handler.store(nullptr, std::memory_order_release);
    delete handler;  // libbacktrace's state lives in its own mappings and has no release
    curl_global_cleanup();
}

CrashReport panic_info(std::optional<std::string_view> message, std::optional<std::string_view> location) {
    const Handler* handler = g_handler.load(std::memory_order_acquire);
    CrashReport report;
    if (handler != nullptr) {
        report.plugin_name = handler->name;
        report.plugin_version = handler->version;
    }
    if (message) report.crash.message.emplace(*message);
    if (location) report.crash.location.emplace(*location);
    report.crash.backtrace = capture_backtrace(handler ? handler->trace : nullptr);
    report.info = info::runtime_info();
    return report;
}

std::vector<std::string> crash_log_parts(const CrashReport& report, const info::RuntimeInfo& now) {
    std::vector<std::string> parts;
    parts.push_back("CRASH REPORT (" + report.plugin_name + " " + report.plugin_version + ")\n");
    parts.emplace_back("// sorry for this... this wasnt supposed to happen\n");
    parts.emplace_back("// it will help me a ton \xF0\x9F\xA5\xBA\n\n");
    parts.push_back(report.crash.message.value_or("<unknown>") + " @ " + report.crash.location.value_or("<unknown>") +
                    "\n");
    parts.push_back(report.crash.backtrace + "\n");
    if (now.pc_os) parts.push_back("> OS: " + *now.pc_os + "\n");
    parts.push_back("> ARCH: " + now.pc_arch + "\n");
    if (now.pc_cpu) parts.push_back("> CPU: " + *now.pc_cpu + "\n");
    std::string ram = "> RAM: ";
    util::append_int(ram, now.pc_ram);
    parts.push_back(ram + " GB\n");
    parts.push_back("> HOST: " + now.host_name + " (" + std::string(info::display_name(now.host_format)) + ")\n");
    return parts;
}

void generate_message(const CrashReport& report) {
    const std::vector<std::string> parts = crash_log_parts(report, info::runtime_info());
    const std::lock_guard lock(g_log_mutex);
    util::FileReplacement log(config::data_dir() / kLogName);
    if (!log.is_open()) return;
    // A part that fails to write is missing; the others are still written.
    for (const std::string& part : parts) log.write(part);
    log.commit();
}

std::optional<std::string> report_document(const CrashReport& report) {
    using nlohmann::ordered_json;
    const auto optional_text = [](const std::optional<std::string>& text) {
        return text ? ordered_json(*text) : ordered_json(nullptr);
    };
    try {
        ordered_json crash = ordered_json::object();
        crash["message"] = optional_text(report.crash.message);
        crash["location"] = optional_text(report.crash.location);
        crash["backtrace"] = report.crash.backtrace;
        ordered_json doc = ordered_json::object();
        doc["plugin_name"] = report.plugin_name;
        doc["plugin_version"] = report.plugin_version;
        doc["crash"] = std::move(crash);
        doc["info"] = info::to_json(report.info);
        // Bytes that are not UTF-8 (a path, a message) become U+FFFD rather than lose the report.
        return doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    } catch (...) {
        return std::nullopt;
    }
}

void report_crash(const CrashReport& report) {
    if (const std::optional<std::string> body = report_document(report))
        post(detail::report_endpoint(), *body, detail::root_certificates());
}

}  // namespace zorvik::harness::crash
