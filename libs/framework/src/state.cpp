#include "framework/state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

namespace framework {
namespace {

using json = nlohmann::json;

std::string float_text(float v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

void append_json_string(std::string& out, std::string_view s) {
    out += json(std::string(s)).dump();
}

}  // namespace

std::optional<std::string> save_state(const ParameterSet& params, std::string_view version) {
    auto entries = params.param_map();
    std::sort(entries.begin(), entries.end(), [](const ParamEntry& a, const ParamEntry& b) { return a.id < b.id; });
    std::string out = "{\"version\":";
    append_json_string(out, version);
    out += ",\"params\":{";
    bool first = true;
    for (const auto& e : entries) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, e.id);
        out += ':';
        const float v = e.param->plain();
        switch (e.param->kind()) {
            case ParamKind::Float: out += "{\"f32\":" + float_text(v) + "}"; break;
            case ParamKind::Int:
            case ParamKind::Enum: out += "{\"i32\":" + std::to_string(static_cast<int32_t>(std::lround(v))) + "}"; break;
            case ParamKind::Bool: out += v > 0.5f ? "{\"bool\":true}" : "{\"bool\":false}"; break;
        }
    }
    out += "},\"fields\":{";
    first = true;
    for (const auto& [k, v] : params.serialize_fields()) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, k);
        out += ':';
        append_json_string(out, v);
    }
    out += "}}";
    return out;
}

std::optional<StateDocument> parse_state(std::string_view text) {
    // Refuse a member given twice at any depth.
    bool duplicate = false;
    std::vector<std::set<std::string>> keys;
    json::parser_callback_t cb = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: keys.emplace_back(); break;
            case json::parse_event_t::object_end:
                if (!keys.empty()) keys.pop_back();
                break;
            case json::parse_event_t::key:
                if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second) duplicate = true;
                break;
            default: break;
        }
        return true;
    };
    json doc = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/false);
    if (duplicate || doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto params = doc.find("params");
    auto fields = doc.find("fields");
    if (params == doc.end() || fields == doc.end() || !params->is_object() || !fields->is_object()) return std::nullopt;
    StateDocument out;
    if (auto v = doc.find("version"); v != doc.end()) {
        if (!v->is_string()) return std::nullopt;
        out.version = v->get<std::string>();
    }
    for (auto it = params->begin(); it != params->end(); ++it) out.params.emplace_back(it.key(), it.value().dump());
    for (auto it = fields->begin(); it != fields->end(); ++it) {
        if (!it.value().is_string()) return std::nullopt;
        out.fields.emplace_back(it.key(), it.value().get<std::string>());
    }
    return out;
}

void apply_state(ParameterSet& set, const StateDocument& doc) {
    const auto entries = set.param_map();
    for (const auto& [id, value_text] : doc.params) {
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const ParamEntry& e) { return e.id == id; });
        if (entry == entries.end()) continue;
        json value = json::parse(value_text, nullptr, false);
        if (!value.is_object() || value.size() != 1) continue;
        const std::string& tag = value.begin().key();
        const json& v = value.begin().value();
        Param& p = *entry->param;
        switch (p.kind()) {
            case ParamKind::Float:
                if (tag == "f32" && v.is_number()) p.set_plain(v.get<float>());
                break;
            case ParamKind::Int:
            case ParamKind::Enum:
                if (tag == "i32" && v.is_number_integer()) {
                    const auto i = v.get<int64_t>();
                    if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
                        p.set_plain(static_cast<float>(i));
                }
                break;
            case ParamKind::Bool:
                if (tag == "bool" && v.is_boolean()) p.set_plain(v.get<bool>() ? 1.0f : 0.0f);
                break;
        }
    }
    set.deserialize_fields(doc.fields);
}

}  // namespace framework
