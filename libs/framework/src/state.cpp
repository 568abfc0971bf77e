/*
 * Saves and restores plug-in state as a JSON document holding a version string, a params object
 * and a fields object. save_state writes the text itself, params sorted by id and each value
 * wrapped in an object tagged by type (f32, i32 or bool). parse_state checks the document's shape,
 * refuses repeated keys and deep nesting, and keeps each param value as JSON text. apply_state
 * then parses those texts, sets only known parameters whose tag matches their kind, and hands the
 * fields to the parameter set last.
 */
#include "framework/state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "framework/params/text.h"

namespace framework {
namespace {

using json = nlohmann::json;

// The shortest decimal that reads back as the same f32, laid out as JSON
// writers commonly do: a whole number keeps ".0", and an exponent appears only
// for very large or very small magnitudes ("1e-7", "1.5e20").
std::string float_text(float v) {
    // Non-finite values have no JSON number form and are written as null, which apply_state's
    // is_number check then skips.
    if (!std::isfinite(v)) return "null";
    if (v == 0.0f) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[32];
    // Scientific output gives the shortest round-tripping digits, e.g. 1234.5 as "1.2345e+03"; the
    // digits and exponent are then laid out anew.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    const bool negative = sci.front() == '-';
    const size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, e_pos - (negative ? 1 : 0)))
        if (c != '.') digits += c;
    int exp10 = 0;
    const auto exp_text = sci.substr(e_pos + (sci[e_pos + 1] == '+' ? 2 : 1));
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
    // value = 0.digits * 10^kk
    const int length = static_cast<int>(digits.size());
    // kk counts the digits before the point: "1.2345e+03" gives digits 12345 and kk 4, so the next
    // branch but one writes "1234.5".
    const int kk = exp10 + 1;
    std::string out = negative ? "-" : "";
    // Whole numbers up to 13 digits are padded with zeros: "1.5e+03" gives digits 15 and kk 4, so
    // "1500.0".
    if (kk >= length && kk <= 13) {
        out += digits + std::string(static_cast<size_t>(kk - length), '0') + ".0";
    } else if (kk > 0 && kk <= 13) {
        out += digits.substr(0, static_cast<size_t>(kk)) + "." + digits.substr(static_cast<size_t>(kk));
    } else if (kk > -6 && kk <= 0) {
        // Small magnitudes get leading zeros: "1.5e-03" gives kk -2, so "0.0015"; from "1e-07" on
        // the exponent form is used.
        out += "0." + std::string(static_cast<size_t>(-kk), '0') + digits;
    } else {
        // Otherwise one leading digit and an exponent of kk - 1: "1.5e+20" gives kk 21 and
        // "1.5e20".
        out += digits.substr(0, 1);
        if (length > 1) out += "." + digits.substr(1);
        out += "e" + text::integer(kk - 1);
    }
    return out;
}

void append_json_string(std::string& out, std::string_view s) {
    // The library escapes the string, and invalid UTF-8 is replaced rather than throwing.
    out += json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A JSON integer that fits 32 bits; anything else is skipped.
std::optional<int32_t> json_i32(const json& v) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    // Signed and unsigned JSON integers are held differently, so each is range-checked in its own
    // type; a float such as 3.0 is not an integer and gives nullopt.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(hi)) return static_cast<int32_t>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if (i >= lo && i <= hi) return static_cast<int32_t>(i);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> save_state(const ParameterSet& params, std::string_view version) {
    auto entries = params.param_map();
    // Sorting by id makes equal values always produce the same text, whatever order param_map
    // returns.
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
            // Int and enum values are rounded to the nearest integer before writing.
            case ParamKind::Enum: out += "{\"i32\":" + text::integer(std::lround(v)) + "}"; break;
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
    // Refuse a member given twice at any depth, and any nesting deeper than a
    // document ever needs: a deep value is not built, since writing it out
    // again would recurse once per level.
    static constexpr int kMaxDepth = 64;
    bool duplicate = false;
    bool too_deep = false;
    std::vector<std::set<std::string>> keys;
    // One key set is kept per open object; returning false at an object or array start discards
    // that value, and too_deep then refuses the whole document.
    json::parser_callback_t cb = [&](int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                if (depth >= kMaxDepth) {
                    too_deep = true;
                    return false;
                }
                if (event == json::parse_event_t::object_start) keys.emplace_back();
                break;
            case json::parse_event_t::object_end:
                if (!keys.empty()) keys.pop_back();
                break;
            case json::parse_event_t::key:
                // insert reports false for a key already seen in the same object.
                if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second) duplicate = true;
                break;
            default: break;
        }
        return true;
    };
    // The parser takes a NUL byte for the end of its input, which would let
    // anything after one pass unread; JSON never holds a raw NUL.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    json doc = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error yields a discarded value instead of throwing.
    if (duplicate || too_deep || doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto params = doc.find("params");
    auto fields = doc.find("fields");
    if (params == doc.end() || fields == doc.end() || !params->is_object() || !fields->is_object()) return std::nullopt;
    StateDocument out;
    // The version may be absent, but when present it must be a string.
    if (auto v = doc.find("version"); v != doc.end()) {
        if (!v->is_string()) return std::nullopt;
        out.version = v->get<std::string>();
    }
    // Param values are kept as compact JSON text of any shape and checked only in apply_state.
    for (auto it = params->begin(); it != params->end(); ++it) out.params.emplace_back(it.key(), it.value().dump());
    for (auto it = fields->begin(); it != fields->end(); ++it) {
        // Any non-string field value refuses the whole document.
        if (!it.value().is_string()) return std::nullopt;
        out.fields.emplace_back(it.key(), it.value().get<std::string>());
    }
    return out;
}

void apply_state(ParameterSet& set, const StateDocument& doc) {
    const auto entries = set.param_map();
    for (const auto& [id, value_text] : doc.params) {
        // Ids unknown to this parameter set are skipped; the search is linear in the number of
        // parameters.
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const ParamEntry& e) { return e.id == id; });
        if (entry == entries.end()) continue;
        json value = json::parse(value_text, nullptr, false);
        // A value must be an object with exactly one member, whose key names the type.
        if (!value.is_object() || value.size() != 1) continue;
        const std::string& tag = value.begin().key();
        const json& v = value.begin().value();
        Param& p = *entry->param;
        switch (p.kind()) {
            case ParamKind::Float:
                // A wrong tag or value type leaves the parameter unchanged; set_plain itself
                // refuses non-finite numbers and clamps the rest.
                if (tag == "f32" && v.is_number()) p.set_plain(v.get<float>());
                break;
            case ParamKind::Int:
            case ParamKind::Enum:
                // Enumerations declare no variant identifiers, so a "string" value names none and is skipped.
                if (tag == "i32") {
                    if (const auto i = json_i32(v)) p.set_plain(static_cast<float>(*i));
                }
                break;
            case ParamKind::Bool:
                if (tag == "bool" && v.is_boolean()) p.set_plain(v.get<bool>() ? 1.0f : 0.0f);
                break;
        }
    }
    // Fields are handed over only after every parameter has been set.
    set.deserialize_fields(doc.fields);
}

}  // namespace framework
