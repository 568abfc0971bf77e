#pragma once
// Where crash reports go and which roots their server's certificate must chain to.
// Each build of the library links exactly one definition.
#include <string>

namespace zorvik::harness::crash::detail {

// The report address, rebuilt for each send; empty when it is not valid UTF-8.
std::string report_endpoint();
// The trusted root certificates (PEM).
std::string root_certificates();

}  // namespace zorvik::harness::crash::detail
