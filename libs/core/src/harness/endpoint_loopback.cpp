// Test builds only: reports go to a server on this machine that the test starts,
// named by the environment, trusting only the test's own certificate authority.
// The release library is built from endpoint_release.cpp instead and reads no
// environment.
#include <cstdlib>
#include <string_view>

#include "../util/files.h"
#include "endpoint.h"

namespace zorvik::harness::crash::detail {

std::string report_endpoint() {
    static constexpr std::string_view kLoopback = "https://127.0.0.1:";
    const char* address = std::getenv("ZORVIK_TEST_CRASH_ENDPOINT");
    if (address == nullptr || !std::string_view(address).starts_with(kLoopback)) return {};
    return address;
}

std::string root_certificates() {
    const char* path = std::getenv("ZORVIK_TEST_CRASH_CA");
    if (path == nullptr) return {};
    return util::read_file(path).value_or(std::string{});
}

}  // namespace zorvik::harness::crash::detail
