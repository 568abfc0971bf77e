// The crash handler end to end: a child process fails, writes its log and posts
// its report to a local HTTPS server that trusts only the test's authority.
#include "zorvik/harness/crash.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support.h"
#include "testing/wait.h"
#include "tls_server.h"

namespace zorvik::test {
namespace {

using harness::crash::CrashReport;
using harness::info::RuntimeInfo;
using harness::info::WrapperType;

// Dumps a string as a JSON value, quotes and escapes included, so `ab"c` becomes `"ab\"c"`; the
// expected body is spliced together from these pieces exactly as the report's serializer must
// write them.
std::string json_text(std::string_view text) { return nlohmann::json(text).dump(); }
// Absent facts appear in the report document as the bare literal null, never as a quoted string.
std::string json_text_or_null(const std::optional<std::string>& text) { return text ? json_text(*text) : "null"; }

class CrashReportTest : public testing::Test {
protected:
    // Certificates are made once per suite and shared by every test. The child is only ever given
    // trusted-ca.pem, so a server presenting the stranger pair is expected to fail its handshake.
    static void SetUpTestSuite() {
        // Held through a static pointer so the path outlives each fixture instance; it is freed in
        // TearDownTestSuite.
        certificates_ = new std::filesystem::path(fresh_dir("certificates"));
        make_certificates(*certificates_, "trusted");
        make_certificates(*certificates_, "stranger");
    }
    static void TearDownTestSuite() { delete certificates_; }

    static std::filesystem::path file(const std::string& name) { return *certificates_ / name; }

    // Runs a scenario in a child reporting to `server`, with only the trusted authority.
    ChildRun crash(std::string_view scenario, const TlsServer& server) {
        // XDG_DATA_HOME sends the child's log into this test's own data_ directory, where log_path
        // expects it. The endpoint is the server's loopback port with path /report, which the
        // first test checks in the request head.
        return run_child(scenario, {
                                       {"XDG_DATA_HOME", data_.string()},
                                       {"ZORVIK_TEST_CRASH_ENDPOINT",
                                        "https://127.0.0.1:" + std::to_string(server.port()) + "/report"},
                                       {"ZORVIK_TEST_CRASH_CA", file("trusted-ca.pem").string()},
                                   });
    }

    std::filesystem::path log_path() const { return data_ / "zorvik" / "crash.log"; }

    // The line the child must print to stderr when a zorvik::fatal failure hands on to the earlier
    // hook: the mark, then "message @ location". The tests for other failures check that the mark
    // is absent.
    static std::string previous_hook_line() {
        return std::string(kPreviousHookMark) + std::string(kCrashMessage) + " @ " + location_text(kCrashSite) + "\n";
    }

    static std::filesystem::path* certificates_;
    // Each fixture instance gets a fresh directory, so a log found by one test cannot have come
    // from another.
    const std::filesystem::path data_ = fresh_dir("crash-data");
};

std::filesystem::path* CrashReportTest::certificates_ = nullptr;

TEST_F(CrashReportTest, FatalErrorWritesTheLogAndPostsTheReport) {
    TlsServer server(file("trusted-server.pem"), file("trusted-server.key"));
    const ChildRun run = crash("fatal", server);
    // Reporting does not stop the failure: the child still dies by SIGABRT.
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_NE(run.error_output.find(previous_hook_line()), std::string::npos) << run.error_output;

    const std::vector<TlsServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const TlsServer::Request& request = requests[0];
    EXPECT_TRUE(request.head.starts_with("POST /report HTTP/1.1\r\n")) << request.head;
    // The request must carry no Content-Type header at all.
    EXPECT_EQ(request.head.find("Content-Type"), std::string::npos) << request.head;

    // The backtrace varies with the build; everything else is fixed.
    const std::string backtrace = nlohmann::json::parse(request.body)["crash"]["backtrace"].get<std::string>();
    // Only the backtrace's contents are checked loosely: it must name the failing function and a
    // frame in support.cpp.
    EXPECT_NE(backtrace.find("zorvik::fatal"), std::string::npos) << backtrace;
    EXPECT_NE(backtrace.find("support.cpp:"), std::string::npos) << backtrace;

    // The test process's own runtime facts are expected to equal the child's, since both run on
    // the same machine. The optional CPU and OS become null when absent.
    const RuntimeInfo here = harness::info::runtime_info();
    const std::string location = location_text(kCrashSite);
    // An exact string comparison, so any change in key order, spacing or escaping fails.
    // host_format is null here while host_name is "crash_tests".
    EXPECT_EQ(request.body, R"({"plugin_name":"pemrix","plugin_version":"1.0.1","crash":{"message":)" +
                                json_text(kCrashMessage) + R"(,"location":)" + json_text(location) +
                                R"(,"backtrace":)" + json_text(backtrace) +
                                R"(},"info":{"host_format":null,"host_name":"crash_tests",)"
                                R"("pc_arch":"x86_64-unknown-linux-gnu","pc_cpu":)" +
                                json_text_or_null(here.pc_cpu) + R"(,"pc_os":)" + json_text_or_null(here.pc_os) +
                                R"(,"pc_ram":)" + std::to_string(here.pc_ram) + "}}");

    std::string expected_log = "CRASH REPORT (pemrix 1.0.1)\n"
                               "// sorry for this... this wasnt supposed to happen\n"
                               "// it will help me a ton \xF0\x9F\xA5\xBA\n"
                               "\n" +
                               std::string(kCrashMessage) + " @ " + location + "\n" + backtrace + "\n";
    // OS and CPU lines are left out when unknown, while ARCH and RAM are always written. RAM is in
    // whole GB, and HOST shows "(Unknown)" for the format that the document wrote as null.
    if (here.pc_os) expected_log += "> OS: " + *here.pc_os + "\n";
    expected_log += "> ARCH: x86_64-unknown-linux-gnu\n";
    if (here.pc_cpu) expected_log += "> CPU: " + *here.pc_cpu + "\n";
    expected_log += "> RAM: " + std::to_string(here.pc_ram) + " GB\n> HOST: crash_tests (Unknown)\n";
    EXPECT_EQ(read_text(log_path()), expected_log);
}

TEST_F(CrashReportTest, UntrustedServerGetsNothingAndTheFailureGoesOn) {
    // This certificate is not issued by the trusted authority, so the child must refuse the
    // connection before sending anything.
    TlsServer server(file("stranger-server.pem"), file("stranger-server.key"));
    std::filesystem::create_directories(log_path().parent_path());
    // The earlier log is longer than the new one. If the handler overwrote the file without
    // truncating it, the old tail would remain and the ends_with check below would fail.
    std::ofstream(log_path()) << "an earlier crash with a much longer text than the next one will have\n";

    const ChildRun run = crash("fatal", server);
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_NE(run.error_output.find(previous_hook_line()), std::string::npos) << run.error_output;
    // The server may see the refused handshake a moment after the child has gone.
    EXPECT_TRUE(testsupport::eventually([&] { return server.failed_handshakes() >= 1; }));
    EXPECT_TRUE(server.requests().empty());
    // The log is still written, and replaces the earlier one completely.
    const std::string log = read_text(log_path());
    EXPECT_TRUE(log.starts_with("CRASH REPORT (pemrix 1.0.1)\n")) << log;
    EXPECT_TRUE(log.ends_with("> HOST: crash_tests (Unknown)\n")) << log;
}

// A redirect is followed to another https address, never to plain http.
TEST_F(CrashReportTest, RedirectsAreFollowedOnlyToHttps) {
    // Builds a raw 307 reply pointing at `address`. The empty body and Connection: close end the
    // exchange cleanly.
    const auto redirect_to = [](const std::string& address) {
        return "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + address +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    };
    // A plain http request reaching a TLS server shows as a failed handshake.
    TlsServer target(file("trusted-server.pem"), file("trusted-server.key"));
    const std::string moved = "127.0.0.1:" + std::to_string(target.port()) + "/moved";

    // The third argument is the canned reply this server returns instead of its default.
    TlsServer to_https(file("trusted-server.pem"), file("trusted-server.key"), redirect_to("https://" + moved));
    EXPECT_EQ(crash("fatal", to_https).signal, SIGABRT);
    ASSERT_EQ(to_https.requests().size(), 1u);
    ASSERT_EQ(target.requests().size(), 1u);
    EXPECT_TRUE(target.requests()[0].head.starts_with("POST /moved HTTP/1.1\r\n"));
    // The redirected request is still a POST to /moved, and it carries the same body the first
    // server received.
    EXPECT_EQ(target.requests()[0].body, to_https.requests()[0].body);

    TlsServer to_http(file("trusted-server.pem"), file("trusted-server.key"), redirect_to("http://" + moved));
    EXPECT_EQ(crash("fatal", to_http).signal, SIGABRT);
    EXPECT_EQ(to_http.requests().size(), 1u);
    // The plain http redirect produced no new request at the target. Zero failed handshakes shows
    // the client did not even try to connect there.
    EXPECT_EQ(target.requests().size(), 1u);
    EXPECT_EQ(target.failed_handshakes(), 0);
}

// Failures that do not come through zorvik::fatal belong to the host or to other
// code in its process: they are neither logged nor reported.
TEST_F(CrashReportTest, FailuresElsewhereInTheProcessAreNotReported) {
    TlsServer server(file("trusted-server.pem"), file("trusted-server.key"));
    // Both scenarios share one server and one data directory, so the checks after the second
    // scenario also cover anything the first might have left behind.
    for (const char* scenario : {"abort", "terminate"}) {
        const ChildRun run = crash(scenario, server);
        EXPECT_EQ(run.signal, SIGABRT) << scenario;
        EXPECT_EQ(run.error_output.find(kPreviousHookMark), std::string::npos) << scenario;
        EXPECT_FALSE(std::filesystem::exists(log_path())) << scenario;
        EXPECT_TRUE(server.requests().empty()) << scenario;
        EXPECT_EQ(server.failed_handshakes(), 0) << scenario;
    }
}

// What the handler writes when the failure carries no text and the system says little.
TEST(CrashLog, AbsentFactsAreMarked) {
    // No message and no location, a one-frame backtrace, and default info.
    CrashReport report{"pemrix", "1.0.1", {std::nullopt, std::nullopt, "   0: f"}, {}};
    // Unknown wrapper, empty host name, no CPU, no OS and 0 GB of RAM: the least the system can
    // report.
    const RuntimeInfo now{WrapperType::Unknown, "", "x86_64-unknown-linux-gnu", std::nullopt, std::nullopt, 0};
    std::string log;
    for (const std::string& part : harness::crash::crash_log_parts(report, now)) log += part;
    // Missing message and location each become "<unknown>". The OS and CPU lines are dropped. The
    // empty host name leaves two spaces before "(Unknown)".
    EXPECT_EQ(log,
              "CRASH REPORT (pemrix 1.0.1)\n"
              "// sorry for this... this wasnt supposed to happen\n"
              "// it will help me a ton \xF0\x9F\xA5\xBA\n"
              "\n"
              "<unknown> @ <unknown>\n"
              "   0: f\n"
              "> ARCH: x86_64-unknown-linux-gnu\n"
              "> RAM: 0 GB\n"
              "> HOST:  (Unknown)\n");

    // report_document takes its facts from report.info rather than from a separate argument, so
    // `now` is copied in. Setting Vst3 shows a known format written as the lowercase string
    // "vst3".
    report.info = now;
    report.info.host_format = WrapperType::Vst3;
    EXPECT_EQ(harness::crash::report_document(report),
              R"({"plugin_name":"pemrix","plugin_version":"1.0.1","crash":{"message":null,"location":null,)"
              R"("backtrace":"   0: f"},"info":{"host_format":"vst3","host_name":"",)"
              R"("pc_arch":"x86_64-unknown-linux-gnu","pc_cpu":null,"pc_os":null,"pc_ram":0}})");
}

}  // namespace
}  // namespace zorvik::test
