#pragma once
// A host edit context that records every call as text, in order.
#include <string>
#include <utility>
#include <vector>

#include "framework/plugin.h"

struct FakeHost final : framework::HostEditContext {
    std::vector<std::string> calls;
    std::vector<float> values;  // every normalised value set, exactly

    bool request_resize() override {
        calls.push_back("resize");
        return true;
    }
    void begin_set_parameter(const framework::Param& p) override { calls.push_back("begin " + std::string(p.name())); }
    void set_parameter_normalized(const framework::Param& p, float n) override {
        calls.push_back("set " + std::string(p.name()) + " " + std::to_string(n));
        values.push_back(n);
    }
    void end_set_parameter(const framework::Param& p) override { calls.push_back("end " + std::string(p.name())); }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};
