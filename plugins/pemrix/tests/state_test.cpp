/*
 * Tests the plug-in's saved state, a JSON document of the shared parameters. framework::save_state
 * writes it; parse_state reads it and apply_state applies it to a PlugShared. A document that
 * fails to parse changes nothing. One that parses is applied member by member: members that do not
 * fit are skipped, and values are clamped into range. The helpers save, values and restore wrap
 * these calls, so each test compares plain values in param_map order before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "default_state.h"
#include "framework/state.h"
#include "plug.h"

namespace pemrix {
namespace {

using testing::default_document;

// Writes version "1.0.1", the version default_document carries, so the default comparison can
// match byte for byte.
std::string save(const PlugShared& shared) { return framework::save_state(shared, "1.0.1").value(); }

// Plain values in param_map order, so index i lines up with param_map()[i] on any PlugShared and
// two lists compare element by element.
std::vector<float> values(const PlugShared& shared) {
    std::vector<float> out;
    for (const auto& e : shared.param_map()) out.push_back(e.param->plain());
    return out;
}

// The result reports only whether the text parsed. A parsed document whose members are all skipped
// still returns true, which SkippedMembersKeepTheirValues relies on.
bool restore(PlugShared& shared, std::string_view json) {
    const auto doc = framework::parse_state(json);
    if (doc) framework::apply_state(shared, *doc);
    return doc.has_value();
}

// Every parameter moved off its default.
void change_all(PlugParams& p) {
    // 1234.5678 is held as the float 1234.56774902…, so it is saved as 1234.5677 (see the round
    // trip test).
    p.cutoff.set_plain(1234.5678f);
    p.resonance.set_plain(0.3f);
    p.filter_type.set_plain(2.25f);
    p.drive.set_plain(7.5f);
    p.gain.set_plain(0.1f);
    p.cutoff_mod.set_plain(-2.5f);
    p.resonance_mod.set_plain(0.125f);
    p.filter_type_mod.set_plain(-3.9f);
    p.drive_mod.set_plain(12.0f);
    p.gain_mod.set_plain(-35.5f);
    p.mix.set_plain(0.61f);
    p.channel.set_plain(4.0f);
    p.distortion.set_plain(6.0f);
    p.quality.set_plain(3.0f);
    p.mod_type.set_plain(2.0f);
    // The tiny values check the writer's number form: the document must hold 1e-7 and 0.001 as
    // written.
    p.mod_amount.set_plain(1e-7f);
    p.mod_freq.set_plain(0.001f);
    p.mod_sync.set_plain(12.0f);
    p.mod_attack.set_plain(999.9f);
    p.mod_release.set_plain(3000.0f);
    p.safety.set_plain(0.0f);
}

// Any change in member order, spacing or number printing of the default state breaks this
// comparison.
TEST(State, DefaultDocumentByteForByte) {
    PlugShared shared;
    EXPECT_EQ(save(shared), default_document);
}

TEST(State, RoundTripRestoresEveryValue) {
    PlugShared changed;
    change_all(changed.params);
    const std::string saved = save(changed);
    EXPECT_NE(saved.find(R"("moam":{"f32":1e-7})"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("mofr":{"f32":0.001})"), std::string::npos) << saved;
    // The writer prints the shortest decimal that reads back as the same float. Both 1234.5677 and
    // 1234.5678 do, and the text chosen is 1234.5677, nearer the stored value.
    EXPECT_NE(saved.find(R"("fr":{"f32":1234.5677})"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("safety":{"bool":false})"), std::string::npos) << saved;

    PlugShared restored;
    ASSERT_TRUE(restore(restored, saved));
    const auto want = values(changed);
    const auto got = values(restored);
    // One entry per parameter: 21 of them.
    ASSERT_EQ(got.size(), 21u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], want[i]) << changed.param_map()[i].id;
        // Proves change_all moved each parameter, so the equality above is not just two defaults
        // agreeing.
        EXPECT_NE(got[i], changed.param_map()[i].param->default_plain()) << changed.param_map()[i].id;
    }
    // Saving the restored state reproduces the same text, so save and restore are exact inverses
    // here.
    EXPECT_EQ(save(restored), saved);
}

TEST(State, RefusedDocumentsChangeNothing) {
    // Empty text, non-JSON, a non-object root, a missing params or fields, wrong member types, a
    // duplicated key at any level, trailing text and an unclosed object. A missing version alone
    // is accepted (VersionIsOptional).
    const char* refused[] = {
        "",
        "not json",
        "[]",
        R"({"version":"1.0.1","fields":{}})",
        R"({"version":"1.0.1","params":{}})",
        R"({"params":[],"fields":{}})",
        R"({"params":{},"fields":[]})",
        R"({"version":1,"params":{},"fields":{}})",
        R"({"params":{"mix":{"f32":0.5}},"params":{},"fields":{}})",
        R"({"params":{"mix":{"f32":0.5},"mix":{"f32":0.25}},"fields":{}})",
        R"({"params":{"mix":{"f32":0.5,"f32":0.25}},"fields":{}})",
        R"({"params":{"mix":{"f32":0.5}},"fields":{},"fields":{}})",
        R"({"params":{"mix":{"f32":0.5}},"fields":{}} trailing)",
        R"({"params":{"mix":{"f32":0.5}},"fields":{})",
    };
    for (const char* doc : refused) {
        SCOPED_TRACE(doc);
        PlugShared shared;
        change_all(shared.params);
        const auto before = values(shared);
        EXPECT_FALSE(restore(shared, doc));
        EXPECT_EQ(values(shared), before);
    }
}

// Members that do not fit are skipped one by one; the rest of the document applies.
TEST(State, SkippedMembersKeepTheirValues) {
    struct Case {
        const char* params;
        const char* id;      // the one parameter the member names
        float expected;      // its value afterwards (the parameter starts changed)
    };
    // Skipped members: an unknown id, a type tag that does not match the parameter, null, a
    // string, a float out of range (1e39), a bare number, an empty or doubled tag, a bool written
    // as 1, and an i32 that is fractional or beyond 32 bits. Each skipped member's expected value
    // is its change_all value.
    const Case cases[] = {
        {R"({})", "mix", 0.61f},
        {R"({"nope":{"f32":0.5}})", "mix", 0.61f},
        {R"({"mofrsy":{"f32":3.0}})", "mofrsy", 12.0f},
        {R"({"fr":{"i32":2}})", "fr", 1234.5678f},
        {R"({"mix":{"f32":null}})", "mix", 0.61f},
        {R"({"mix":{"f32":"0.5"}})", "mix", 0.61f},
        {R"({"mix":{"f32":1e39}})", "mix", 0.61f},
        {R"({"mix":0.5})", "mix", 0.61f},
        {R"({"mix":{}})", "mix", 0.61f},
        {R"({"mix":{"f32":0.5,"i32":1}})", "mix", 0.61f},
        {R"({"safety":{"bool":1}})", "safety", 0.0f},
        {R"({"safety":{"i32":1}})", "safety", 0.0f},
        {R"({"xsmpl":{"string":"X2"}})", "xsmpl", 3.0f},
        {R"({"xsmpl":{"i32":1.0}})", "xsmpl", 3.0f},
        {R"({"xsmpl":{"i32":4294967297}})", "xsmpl", 3.0f},
        {R"({"xsmpl":{"i32":-4294967296}})", "xsmpl", 3.0f},
        {R"({"xsmpl":{"i32":null}})", "xsmpl", 3.0f},
        // Applied, then clamped into range.
        {R"({"xsmpl":{"i32":9}})", "xsmpl", 3.0f},
        {R"({"xsmpl":{"i32":0}})", "xsmpl", 0.0f},
        {R"({"mofrsy":{"i32":-7}})", "mofrsy", 0.0f},
        {R"({"mix":{"f32":2}})", "mix", 1.0f},
        {R"({"safety":{"bool":true}})", "safety", 1.0f},
        {R"({"nope":{"f32":0.5},"mix":{"f32":0.25}})", "mix", 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        PlugShared shared;
        change_all(shared.params);
        auto before = values(shared);
        // Every case is wrapped with an empty fields object, so the document always parses and
        // restore returns true.
        const std::string doc = std::string(R"({"params":)") + c.params + R"(,"fields":{}})";
        ASSERT_TRUE(restore(shared, doc));
        const auto map = shared.param_map();
        for (size_t i = 0; i < map.size(); ++i) {
            // Only the named parameter may move; all others must keep their changed values.
            if (map[i].id == c.id)
                EXPECT_EQ(map[i].param->plain(), c.expected);
            else
                EXPECT_EQ(map[i].param->plain(), before[i]) << map[i].id;
        }
    }
}

// An absent version reads as the empty string.
TEST(State, VersionIsOptional) {
    const auto doc = framework::parse_state(R"({"params":{},"fields":{}})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->version, "");
    EXPECT_EQ(framework::parse_state(default_document)->version, "1.0.1");
}

}  // namespace
}  // namespace pemrix
