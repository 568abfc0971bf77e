#pragma once
// The plug-in state document hosts store: one compact JSON object
// {"version":..., "params":{id:{"f32"|"i32"|"bool"|"string": value}}, "fields":{}}.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/plugin.h"

namespace framework {

struct StateDocument {
    std::string version;
    // (id, json text of the one-member tagged value), in document order
    std::vector<std::pair<std::string, std::string>> params;
    std::vector<std::pair<std::string, std::string>> fields;
};

// Serialises the current plain values of every parameter.
std::optional<std::string> save_state(const ParameterSet& params, std::string_view version);

// Parses a document; nothing when it does not parse, lacks "params" or
// "fields", gives a member twice or nests deeper than 64 levels.
std::optional<StateDocument> parse_state(std::string_view json);

// Applies a parsed document's values (unknown ids and mismatched tags skipped)
// and hands its fields to deserialize_fields.
void apply_state(ParameterSet& params, const StateDocument& doc);

}  // namespace framework
