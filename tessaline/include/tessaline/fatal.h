#pragma once
// The one exit for programming errors of the renderer is the vendor library's
// fatal stop (message to standard error, crash hook with the caller's
// location, abort).
#include "zorvik/fatal.h"

namespace tessaline {

using zorvik::fatal;

}  // namespace tessaline
