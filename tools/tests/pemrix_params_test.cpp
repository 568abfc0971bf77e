// The 21 parameters of the built plug-in as CLAP and VST3 hosts see them:
// presentation, texts both ways, host changes, and the stored state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "clap_host.h"
#include "default_state.h"
#include "signal.h"
#include "vst3_host.h"

using namespace testhost;
namespace vst3 = framework::vst3;

namespace {

// One row per parameter in declaration order. Numeric ids: h = h * 31 + byte
// over the id text (32-bit wrap), top bit cleared. Normalised defaults from the
// ranges in double precision:
//   Skewed(min, max, f): ((v - min) / (max - min))^f
//   gain skew f(lo, hi) = -ln 2 / ln((g(c) - g(lo)) / (g(hi) - g(lo))), g(x) = 10^(x/20), c = (lo + hi) / 2
// Cutoff ((1000 - 2) / 47998)^(2^-2.5), Modulator Gain (1 / 7.943283)^f(-18, 18),
// Modulator Frequency (10 / 20000)^(2^-2.4), Attack (10 / 1000)^0.5,
// Release (100 / 3000)^0.5; Drive and Gain sit at 0.5 (0 dB in the middle).
struct Row {
    // Id text whose hash the hosts see; the state documents in these tests key their "params"
    // members by this same text ("mix", "ch", "mofrsy").
    const char* id;
    // Numeric id reported by both standards, formed from the id text by the rule above; info.id,
    // get_value, events, changes and texts all address a parameter by it.
    uint32_t hash;
    const char* name;
    // It is also CLAP's max_value and VST3's step_count, so 1 makes a two-state switch such as the
    // limiter.
    int32_t steps;  // 0 for a continuous parameter
    // On the 0..1 scale; CLAP sees it multiplied by steps, so Quality's 1/3 becomes step 1.
    double default_normalized;
    // Text the plug-in must give for the default value, checked through both standards.
    const char* default_text;
};

// Row order must be the order the plug-in lists its parameters: both presentation tests compare
// info index i with row i, and every vector from values() lines up with this table.
constexpr Row kRows[] = {
    {"fr", 3276, "Cutoff", 0, 0.5042492, "1.00 kHz"},
    {"re", 3635, "Resonance", 0, 0.0, "0%"},
    {"ki", 3422, "Type", 0, 0.0, "LP24"},
    {"dr", 3214, "Drive", 0, 0.5, "0.0 dB"},
    {"ga", 3290, "Gain", 0, 0.5, "0.0 dB"},
    {"frcv", 3151423, "Cutoff Mod", 0, 0.5, "0.0 oct"},
    {"recv", 3496422, "Resonance Mod", 0, 0.5, "0%"},
    {"kicv", 3291729, "Type Mod", 0, 0.5, "0.00"},
    {"drcv", 3091841, "Drive Mod", 0, 0.5, "0.0 dB"},
    {"gacv", 3164877, "Gain Mod", 0, 0.5, "0.0 dB"},
    {"mix", 108124, "Mix", 0, 1.0, "100%"},
    {"ch", 3173, "Channel", 4, 0.0, "Stereo"},
    {"di", 3205, "Distortion Type", 6, 0.0, "Clean"},
    {"xsmpl", 114356814, "Quality", 3, 1.0 / 3.0, "X4"},
    {"moty", 3357607, "Modulator Type", 6, 1.0, "AudioRate"},
    {"moam", 3357006, "Modulator Gain", 0, 0.5191135, "0.0 dB"},
    {"mofr", 3357166, "Modulator Frequency", 0, 0.2369037, "10.0 Hz"},
    {"mofrsy", 1078756564, "Modulator Frequency (Sync)", 64, 0.0, "Free"},
    {"moatk", 104067510, "Modulator Attack", 0, 0.1, "10.0 ms"},
    {"morel", 104083383, "Modulator Release", 0, 0.1825742, "100.0 ms"},
    {"safety", 1237589714, "Safety Limiter", 1, 1.0, "On"},
};
// Both hosts must report exactly this count, 21.
constexpr size_t kCount = std::size(kRows);

// Linear search by text; comparing through string_view matches content, not the pointer. An
// unknown id throws std::invalid_argument, failing the calling test instead of indexing past the
// table.
size_t index(std::string_view id) {
    for (size_t i = 0; i < kCount; ++i)
        if (kRows[i].id == id) return i;
    throw std::invalid_argument(std::string(id));
}
const Row& row(std::string_view id) { return kRows[index(id)]; }

// CLAP shows stepped parameters in steps and continuous ones as 0..1.
double clap_scale(const Row& r) { return r.steps > 0 ? r.steps : 1.0; }

// A changed value for every parameter, as a normalised value: distinct values
// for the continuous ones (so two parameters swapped would show), a step next
// to the default for the stepped ones, inner steps where there are any.
double changed_normalized(size_t i) {
    const Row& r = kRows[i];
    // Continuous rows get 0.05 for row 0 up to 0.81 for row 19, each distinct and each away from
    // its row's default, as the state tests assert.
    if (r.steps == 0) return 0.05 + 0.04 * double(i);
    // The default as a step, rounded so that 1/3 × 3 lands on exactly 1.
    const double step = std::round(r.default_normalized * r.steps);
    // Step 0 moves to the last step (Channel 0 → 3/4, Distortion Type 0 → 5/6, sync 0 → 63/64),
    // and max(…, 1) keeps a one-step switch at step 1; otherwise one step down (Quality 1 → 0,
    // Modulator Type 6 → 5/6, Safety 1 → 0).
    return (step == 0.0 ? std::max(r.steps - 1, 1) : step - 1.0) / r.steps;
}

// A CLAP value against the normalised value it should show: stepped
// parameters report whole steps exactly, as hosts count them.
void expect_clap_value(double got, const Row& r, double normalized) {
    // Exact for stepped values: Channel changed to 0.75 must read back as 3.0, not a near value.
    if (r.steps > 0)
        EXPECT_EQ(got, std::round(normalized * r.steps)) << r.id;
    else
        EXPECT_NEAR(got, normalized, 1e-6) << r.id;
}

using pemrix::testing::default_document;

// Raw bytes of the text with no terminator, the form a VST3 state holds.
std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }


// Typed text through each standard's parser, and the value's text back.
struct TextCase {
    const char* id;
    const char* typed;
    std::optional<double> normalized;  // nothing: refused
    // Can differ from the typed text: it is the plug-in's own text for the parsed value, e.g. "A4"
    // comes back as "440.0 Hz".
    const char* shown;                 // the text of that value
};

// Every case runs through CLAP text_to_value and VST3 getParamValueByString; accepted ones go back
// to text and must equal shown. On CLAP the stepped results are whole steps: Channel's Side (1.0)
// is value 4, and sync's 1/4 (4/64) is value 4.
const TextCase kTextCases[] = {
    {"fr", "1.5 kHz", 0.5417829, "1.50 kHz"},     // ((1500 - 2) / 47998)^(2^-2.5)
    {"fr", "A4", 0.4359332, "440.0 Hz"},          // ((440 - 2) / 47998)^(2^-2.5)
    {"dr", "12 dB", 0.6306689, "12.0 dB"},        // ((10^(12/20) - dmin) / (dmax - dmin))^f(-36, 36)
    {"moam", "-inf", 0.0, "-inf dB"},
    {"mix", "25%", 0.25, "25%"},
    {"ki", "peak filter", 0.75, "Peak"},
    {"frcv", "2.5 oct", 0.625, "2.5 oct"},        // (2.5 + 10) / 20
    {"xsmpl", "X16", 1.0, "X16"},
    {"ch", "Side", 1.0, "Side"},
    {"mofrsy", "1/4", 4.0 / 64.0, "4/16"},
    {"safety", " OFF ", 0.0, "Off"},
    {"frcv", "2.5oct", std::nullopt, nullptr},    // only the exact suffix " oct" is removed
    {"ch", "stereo", std::nullopt, nullptr},      // variant names match case
    {"mofrsy", "4", std::nullopt, nullptr},       // a lone number is no fraction
    {"mofrsy", "200000000/16", std::nullopt, nullptr},  // its sixteenths overflow 32 bits
    {"safety", "maybe", std::nullopt, nullptr},
    {"mix", "nan%", std::nullopt, nullptr},
};

// ---------------------------------------------------------------- CLAP

class ClapParams : public ::testing::Test {
protected:
    // The module is loaded once per suite and shared; each test builds its own instance in SetUp,
    // so no test sees another's values.
    static void SetUpTestSuite() { lib_ = new ClapLibrary(PEMRIX_CLAP_PATH); }
    static void TearDownTestSuite() { delete lib_; }
    void SetUp() override {
        // An ASSERT in SetUp ends the test before its body runs, so no body works with a library
        // or instance that failed to load.
        ASSERT_TRUE(lib_->ok()) << lib_->error();
        inst_ = std::make_unique<ClapInstance>(*lib_, "zorvik.pemrix");
        ASSERT_TRUE(inst_->ok());
        // Cached extension pointer used by text() and the test bodies for inst_.
        params_ = params(*inst_);
    }
    static const clap::PluginParams* params(const ClapInstance& inst) {
        return inst.ext<clap::PluginParams>(clap::kExtParams);
    }
    // get_value of every parameter, in table order.
    static std::vector<double> values(const ClapInstance& inst) {
        std::vector<double> out;
        for (const Row& r : kRows) {
            // NaN stays if get_value fails, and since NaN equals nothing, a later comparison of
            // the vectors fails too.
            double v = NAN;
            EXPECT_TRUE(params(inst)->get_value(inst.plugin(), r.hash, &v)) << r.id;
            out.push_back(v);
        }
        return out;
    }
    // Every parameter changed through the host's flush, as a host does outside processing.
    static void change_all(const ClapInstance& inst) {
        EventList ev;
        // Normalised targets are scaled to CLAP's range, e.g. Channel's 0.75 × 4 = 3.
        for (size_t i = 0; i < kCount; ++i) ev.add_param_value(kRows[i].hash, changed_normalized(i) * clap_scale(kRows[i]));
        // flush applies the events without a process call, so these helpers work on an instance
        // that was never activated.
        params(inst)->flush(inst.plugin(), ev.input(), ev.output());
    }
    std::string text(uint32_t id, double value) {
        // Prefilled so that a call reporting success but writing nothing gives "untouched" and
        // fails the comparison.
        char buf[64] = "untouched";
        EXPECT_TRUE(params_->value_to_text(inst_->plugin(), id, value, buf, sizeof buf));
        return buf;
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite, shared by all tests of the
    // suite.
    static ClapLibrary* lib_;
    std::unique_ptr<ClapInstance> inst_;
    const clap::PluginParams* params_ = nullptr;
};
ClapLibrary* ClapParams::lib_ = nullptr;

TEST_F(ClapParams, EveryParameterAsTheHostSeesIt) {
    const clap::Plugin* p = inst_->plugin();
    // Info index i must carry row i, which pins the declaration order as well as the count.
    ASSERT_EQ(params_->count(p), kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        const Row& r = kRows[i];
        SCOPED_TRACE(r.id);
        clap::ParamInfo info{};
        ASSERT_TRUE(params_->get_info(p, i, &info));
        EXPECT_EQ(info.id, r.hash);
        EXPECT_STREQ(info.name, r.name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, clap_scale(r));
        expect_clap_value(info.default_value, r, r.default_normalized);
        // Only these two bits are required; the stepped bit must match the table exactly, both
        // ways.
        const uint32_t wanted = clap::kParamIsAutomatable | clap::kParamIsModulatable;
        EXPECT_EQ(info.flags & wanted, wanted);
        EXPECT_EQ((info.flags & clap::kParamIsStepped) != 0, r.steps > 0);
        double v = NAN;
        ASSERT_TRUE(params_->get_value(p, r.hash, &v));
        // A fresh instance holds exactly its defaults, in the same units as the info.
        EXPECT_EQ(v, info.default_value);
        EXPECT_EQ(text(r.hash, info.default_value), r.default_text);
    }
    clap::ParamInfo info{};
    // One past the last index is refused.
    EXPECT_FALSE(params_->get_info(p, kCount, &info));
}

TEST_F(ClapParams, TextsBothWays) {
    const clap::Plugin* p = inst_->plugin();
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(std::string(c.id) + " '" + c.typed + "'");
        const Row& r = row(c.id);
        // -1 lies outside every range, so a parser that reports success without writing is caught.
        double v = -1.0;
        const bool accepted = params_->text_to_value(p, r.hash, c.typed, &v);
        // Acceptance must match the table; ASSERT stops at the first wrong case and the trace
        // names it.
        ASSERT_EQ(accepted, c.normalized.has_value());
        if (!accepted) continue;
        expect_clap_value(v, r, *c.normalized);
        EXPECT_EQ(text(r.hash, v), c.shown);
    }
    char buf[64];
    // NaN gets no text, and 12345 is an id no row carries.
    EXPECT_FALSE(params_->value_to_text(p, row("mix").hash, NAN, buf, sizeof buf));
    EXPECT_FALSE(params_->value_to_text(p, 12345, 0.5, buf, sizeof buf));
}

TEST_F(ClapParams, EventsApplyBeforeTheBlockAndNanIsIgnored) {
    // Events here come inside process, which needs an active instance: 64 frames at 48 kHz.
    ASSERT_TRUE(inst_->activate(48000.0, 64));
    EventList ev;
    for (size_t i = 0; i < kCount; ++i) ev.add_param_value(kRows[i].hash, changed_normalized(i) * clap_scale(kRows[i]));
    Signal s(2, 64, 1);
    // Values are read right after this one block, so every event must have taken effect within it.
    ASSERT_EQ(inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 64, &ev), clap::kProcessContinue);
    const auto got = values(*inst_);
    for (size_t i = 0; i < kCount; ++i) expect_clap_value(got[i], kRows[i], changed_normalized(i));

    // A NaN, an unknown id, a value past the range (clamped) and a modulation (leaves the value).
    ev.clear();
    ev.add_param_value(row("fr").hash, NAN);
    ev.add_param_value(4242, 0.5);
    // Mix was changed to 0.45; 7.0 lies past its maximum of 1.0 and must clamp to exactly 1.0.
    ev.add_param_value(row("mix").hash, 7.0);
    ev.add_param_mod(row("ga").hash, 0.25);
    inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 64, &ev);
    auto after = values(*inst_);
    EXPECT_EQ(after[index("mix")], 1.0);
    // Putting back the earlier Mix value lets one comparison show that every other parameter,
    // Cutoff and Gain included, kept its value through the NaN, the unknown id and the modulation.
    after[index("mix")] = got[index("mix")];
    EXPECT_EQ(after, got);
}

TEST_F(ClapParams, DefaultStateIsTheLengthAndTheDocument) {
    const auto bytes = inst_->save_state();
    ASSERT_TRUE(bytes);
    // The CLAP state is the document behind an eight-byte length header (the VST3 suite strips
    // those eight bytes), whereas VST3 stores the document alone.
    EXPECT_EQ(*bytes, clap_framed(default_document));
}

TEST_F(ClapParams, ChangedStateRestoresEveryValueIntoAFreshInstance) {
    change_all(*inst_);
    const auto changed = values(*inst_);
    // Every value must first differ from its default, otherwise a restore that did nothing could
    // still pass.
    for (size_t i = 0; i < kCount; ++i) ASSERT_NE(changed[i], kRows[i].default_normalized * clap_scale(kRows[i])) << kRows[i].id;
    const auto bytes = inst_->save_state();
    ASSERT_TRUE(bytes);

    // Restore is checked both before and after activation, each time on a new instance.
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        ClapInstance fresh(*lib_, "zorvik.pemrix");
        if (active) {
            ASSERT_TRUE(fresh.activate(44100.0, 64));
        }
        // The whole saved state, header included, goes into the fresh instance.
        ASSERT_TRUE(fresh.load_state(*bytes));
        const auto restored = values(fresh);
        for (size_t i = 0; i < kCount; ++i) EXPECT_NEAR(restored[i], changed[i], 1e-6) << kRows[i].id;
        EXPECT_EQ(fresh.save_state(), bytes);  // the plain values came back exactly
    }
}

TEST_F(ClapParams, RefusedStatesChangeNoValue) {
    change_all(*inst_);
    const auto before = values(*inst_);
    // Sets Mix to 0.5 while the changed value is 0.45, so a refused document that still got
    // applied would show.
    const std::string other = R"({"params":{"mix":{"f32":0.5}},"fields":{}})";
    // Each entry breaks one rule: a header under eight bytes, a declared length one over or above
    // 16 MiB (16 << 20 = 16777216 bytes), bytes after the document, a required member absent or
    // repeated, or nesting a million deep.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> refused = {
        {"short header", {1, 0, 0}},
        {"declares one byte more than it holds", clap_framed(other, other.size() + 1)},
        {"declares more than 16 MiB", clap_framed(other, (uint64_t(16) << 20) + 1)},
        {"not json", clap_framed("not json")},
        {"a NUL and more bytes after the document", clap_framed(other + std::string("\0{}", 3))},
        {"a NUL after the document", clap_framed(other + std::string(1, '\0'))},
        {"text after the document", clap_framed(other + " x")},
        {"no params", clap_framed(R"({"version":"1.0.1","fields":{}})")},
        {"no fields", clap_framed(R"({"params":{"mix":{"f32":0.5}}})")},
        {"params twice", clap_framed(R"({"params":{"mix":{"f32":0.5}},"params":{},"fields":{}})")},
        {"a member twice", clap_framed(R"({"params":{"mix":{"f32":0.5},"mix":{"f32":0.25}},"fields":{}})")},
        {"nested a million deep", clap_framed(R"({"params":{"mix":{"f32":)" + std::string(1'000'000, '[') +
                                              std::string(1'000'000, ']') + R"(}},"fields":{}})")},
    };
    for (const auto& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        // A refusal must leave every value as it was: neither partly loaded nor reset to defaults.
        EXPECT_FALSE(inst_->load_state(bytes));
        EXPECT_EQ(values(*inst_), before);
    }
    // Accepted, but a tag that does not fit its parameter is skipped.
    ASSERT_TRUE(inst_->load_state(clap_framed(R"({"params":{"mofrsy":{"f32":3.0},"ch":{"bool":true}},"fields":{}})")));
    // Unchanged values show that both entries were skipped and that the 19 parameters absent from
    // the document kept their values instead of going back to defaults.
    EXPECT_EQ(values(*inst_), before);
}

// ---------------------------------------------------------------- VST3

class Vst3Params : public ::testing::Test {
protected:
    // Same pattern as the CLAP suite: one shared module and one instance per test.
    static void SetUpTestSuite() { lib_ = new Vst3Library(PEMRIX_VST3_PATH); }
    static void TearDownTestSuite() { delete lib_; }
    void SetUp() override {
        ASSERT_TRUE(lib_->ok()) << lib_->error();
        inst_ = std::make_unique<Vst3Instance>(*lib_);
        ASSERT_TRUE(inst_->ok());
        // Parameter queries and changes in this suite go through the controller.
        ctl_ = inst_->controller;
    }
    static std::vector<double> values(const Vst3Instance& inst) {
        std::vector<double> out;
        // VST3 values are 0..1 for every parameter, so no scaling as on CLAP.
        for (const Row& r : kRows) out.push_back(inst.controller->getParamNormalized(r.hash));
        return out;
    }
    static void change_all(const Vst3Instance& inst) {
        for (size_t i = 0; i < kCount; ++i)
            ASSERT_EQ(inst.controller->setParamNormalized(kRows[i].hash, changed_normalized(i)), vst3::kResultOk);
    }
    std::string text(uint32_t id, double value) {
        // Zeroed so that the loop below finds a terminator even if nothing was written.
        vst3::String128 s{};
        EXPECT_EQ(ctl_->getParamStringByValue(id, value, s), vst3::kResultOk);
        std::string out;
        // Stops at 128 characters or the first NUL, and narrows each char16_t to one byte.
        for (size_t i = 0; i < 128 && s[i]; ++i) out += char(s[i]);  // the texts are ASCII
        return out;
    }

    static Vst3Library* lib_;
    std::unique_ptr<Vst3Instance> inst_;
    vst3::IEditController* ctl_ = nullptr;
};
Vst3Library* Vst3Params::lib_ = nullptr;

// Widens each byte to one UTF-16 unit, which only gives the right text for ASCII input.
std::u16string u16(std::string_view s) { return {s.begin(), s.end()}; }

TEST_F(Vst3Params, EveryParameterAsTheHostSeesIt) {
    ASSERT_EQ(ctl_->getParameterCount(), int32_t(kCount));
    for (int32_t i = 0; i < int32_t(kCount); ++i) {
        const Row& r = kRows[size_t(i)];
        SCOPED_TRACE(r.id);
        vst3::ParameterInfo info{};
        ASSERT_EQ(ctl_->getParameterInfo(i, info), vst3::kResultOk);
        EXPECT_EQ(info.id, r.hash);
        EXPECT_EQ(std::u16string(info.title), u16(r.name));
        // Unlike CLAP, the step count is compared directly: 0 for continuous, 1 for a switch.
        EXPECT_EQ(info.step_count, r.steps);
        // A tolerance here, because VST3 defaults stay normalised while CLAP's stepped ones are
        // compared as whole steps.
        EXPECT_NEAR(info.default_normalized_value, r.default_normalized, 1e-6);
        EXPECT_TRUE(info.flags & vst3::ParameterInfo::kCanAutomate);
        EXPECT_EQ(ctl_->getParamNormalized(r.hash), info.default_normalized_value);
        EXPECT_EQ(text(r.hash, info.default_normalized_value), r.default_text);
    }
    vst3::ParameterInfo info{};
    // Index kCount is one past the end and must be refused as an invalid argument.
    EXPECT_EQ(ctl_->getParameterInfo(int32_t(kCount), info), vst3::kInvalidArgument);
}

TEST_F(Vst3Params, TextsBothWays) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(std::string(c.id) + " '" + c.typed + "'");
        const Row& r = row(c.id);
        std::u16string typed = u16(c.typed);
        double v = -1.0;
        // typed.data() ends in a NUL, which this call needs because it takes no length.
        const vst3::tresult res = ctl_->getParamValueByString(r.hash, typed.data(), v);
        // A refused text is kResultFalse, not an error code.
        ASSERT_EQ(res, c.normalized ? vst3::kResultOk : vst3::kResultFalse);
        if (!c.normalized) continue;
        EXPECT_NEAR(v, *c.normalized, 1e-6);
        EXPECT_EQ(text(r.hash, v), c.shown);
    }
    vst3::String128 s{};
    // Unlike the parse refusals above, NaN and an id no row carries are invalid arguments.
    EXPECT_EQ(ctl_->getParamStringByValue(row("mix").hash, NAN, s), vst3::kInvalidArgument);
    EXPECT_EQ(ctl_->getParamStringByValue(12345, 0.5, s), vst3::kInvalidArgument);
}

TEST_F(Vst3Params, ChangesApplyBeforeTheBlockAndNanIsIgnored) {
    ASSERT_TRUE(inst_->activate(48000.0, 64));
    ParameterChanges changes;
    for (size_t i = 0; i < kCount; ++i) changes.add(kRows[i].hash, changed_normalized(i));
    Signal s(2, 64, 1);
    ASSERT_EQ(inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 64, &changes), vst3::kResultOk);
    const auto got = values(*inst_);
    for (size_t i = 0; i < kCount; ++i) EXPECT_NEAR(got[i], changed_normalized(i), 1e-6) << kRows[i].id;

    ParameterChanges odd;
    odd.add(row("fr").hash, NAN);
    odd.add(4242, 0.5);
    inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 64, &odd);
    // The NaN and the unknown id must change nothing; the comparison is exact.
    EXPECT_EQ(values(*inst_), got);
    // A block of no samples still carries changes.
    ParameterChanges flush;
    flush.add(row("mix").hash, 0.75);
    // A block of zero frames, as a host sends to deliver changes without audio.
    inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 0, &flush);
    EXPECT_NEAR(ctl_->getParamNormalized(row("mix").hash), 0.75, 1e-7);
    // From the controller side too.
    EXPECT_EQ(ctl_->setParamNormalized(row("mix").hash, NAN), vst3::kResultFalse);
    EXPECT_NEAR(ctl_->getParamNormalized(row("mix").hash), 0.75, 1e-7);
}

TEST_F(Vst3Params, DefaultStateIsTheDocumentAlone) {
    // No header, unlike the CLAP state of the same document.
    EXPECT_EQ(inst_->save_state(), bytes_of(default_document));
}

TEST_F(Vst3Params, ChangedStateRestoresEveryValueIntoAFreshInstance) {
    change_all(*inst_);
    const auto changed = values(*inst_);
    // No scaling: compared against the normalised default directly.
    for (size_t i = 0; i < kCount; ++i) ASSERT_NE(changed[i], kRows[i].default_normalized) << kRows[i].id;
    const auto bytes = inst_->save_state();
    ASSERT_TRUE(bytes);

    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        Vst3Instance fresh(*lib_);
        if (active) {
            ASSERT_TRUE(fresh.activate(44100.0, 64));
        }
        ASSERT_EQ(fresh.load_state(*bytes), vst3::kResultOk);
        const auto restored = values(fresh);
        for (size_t i = 0; i < kCount; ++i) EXPECT_NEAR(restored[i], changed[i], 1e-6) << kRows[i].id;
        EXPECT_EQ(fresh.save_state(), bytes);
    }

    // The two standards carry the same document: a CLAP state's JSON restores here.
    ClapLibrary clap_lib(PEMRIX_CLAP_PATH);
    ClapInstance clap_inst(clap_lib, "zorvik.pemrix");
    // The VST3 bytes get a CLAP frame; accepting them shows that both standards read the same
    // document.
    ASSERT_TRUE(clap_inst.load_state(clap_framed(std::string(bytes->begin(), bytes->end()))));
    const auto clap_bytes = clap_inst.save_state();
    ASSERT_TRUE(clap_bytes);
    // Dropping the eight-byte header must leave exactly what the VST3 side saved.
    EXPECT_EQ(std::vector<uint8_t>(clap_bytes->begin() + 8, clap_bytes->end()), *bytes);
}

TEST_F(Vst3Params, RefusedStatesChangeNoValue) {
    change_all(*inst_);
    const auto before = values(*inst_);
    // A null stream is an invalid argument, not a refused state.
    EXPECT_EQ(inst_->component->setState(nullptr), vst3::kInvalidArgument);
    EXPECT_EQ(values(*inst_), before);

    const std::string other = R"({"params":{"mix":{"f32":0.5}},"fields":{}})";
    MemoryStream no_seek(bytes_of(other));
    // Switches of the test stream, as the case labels say: seeking fails here, and below the
    // stream claims one byte more than it holds.
    no_seek.fail_seek_ = true;
    MemoryStream promises_more(bytes_of(other));
    promises_more.claimed_extra_ = 1;
    MemoryStream not_json(bytes_of("not json"));
    MemoryStream no_params(bytes_of(R"({"version":"1.0.1","fields":{}})"));
    MemoryStream no_fields(bytes_of(R"({"params":{"mix":{"f32":0.5}}})"));
    MemoryStream twice(bytes_of(R"({"params":{"mix":{"f32":0.5},"mix":{"f32":0.25}},"fields":{}})"));
    MemoryStream trailing_nul(bytes_of(other + std::string("\0{}", 3)));
    // There is no length header on VST3, so the stream's own failures take the place of the CLAP
    // framing cases; each must return kResultFalse and keep the values.
    const std::pair<const char*, MemoryStream*> refused[] = {
        {"seek fails", &no_seek},   {"fewer bytes than promised", &promises_more}, {"not json", &not_json},
        {"no params", &no_params},  {"no fields", &no_fields},                     {"a member twice", &twice},
        {"a NUL and more bytes after the document", &trailing_nul},
    };
    for (const auto& [what, stream] : refused) {
        SCOPED_TRACE(what);
        EXPECT_EQ(inst_->component->setState(stream), vst3::kResultFalse);
        EXPECT_EQ(values(*inst_), before);
    }
}

}  // namespace
