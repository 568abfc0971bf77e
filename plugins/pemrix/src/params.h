#pragma once
// The plug-in's host-automatable parameters.
#include <vector>

#include "framework/plugin.h"

namespace pemrix {

struct PlugParams {
    std::vector<framework::ParamEntry> param_map() const { return {}; }
};

}  // namespace pemrix
