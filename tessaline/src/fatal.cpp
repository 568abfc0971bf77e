/*
 * Forwards tessaline fatal errors to zorvik's fatal handler.
 */
#include "tessaline/fatal.h"

#include "zorvik/fatal.h"

namespace tessaline {

void fatal(std::string_view message) { zorvik::fatal(message); }

}  // namespace tessaline
