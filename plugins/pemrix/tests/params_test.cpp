/*
 * Pins down how every PlugParams parameter looks to a host and to a user. This covers ids, hashes,
 * names, kinds, step counts, defaults in CLAP units, skews, and how stepped and boolean values
 * round. It also covers what happens to non-finite host input, the text each formatter and parser
 * produces, and how a parameter combines its own parser with the default unit-dropping rule and
 * clamping. The rows table is compared index by index with param_map(), so its order must follow
 * the order hosts list the parameters. The last test checks morph::snap, which turns a morph
 * position into the nearest named filter type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "dsp/morph.h"
#include "framework/params/formatters.h"
#include "params.h"

namespace pemrix {
namespace {

using framework::ParamKind;
namespace fmt = framework::formatters;

// The host presentation of every parameter. Numeric ids are h = h * 31 + byte
// (32-bit wrap, top bit cleared); CLAP ranges are 0..1 with the normalised
// default for continuous parameters, and 0..steps with normalised default x
// steps for stepped ones. Normalised defaults from the range formulas in double
// precision.
struct Row {
    const char* id;
    // Hash of id by the rule above. For "fr": 'f' (102) gives h = 102, then 102 * 31 + 'r' (114) =
    // 3276.
    uint32_t hash;
    const char* name;
    ParamKind kind;
    // Zero marks a continuous parameter, whose CLAP range is 0..1. Otherwise it is the highest
    // stepped value.
    int32_t steps;
    // Default in CLAP units, e.g. Quality's normalised default 1/3 times 3 steps gives 1.0, which
    // is X4.
    double clap_default;
    const char* default_text;
};

// Row i must describe param_map()[i]; a reordered parameter fails every field of both rows.
constexpr Row rows[] = {
    {"fr", 3276, "Cutoff", ParamKind::Float, 0, 0.5042492, "1.00 kHz"},
    {"re", 3635, "Resonance", ParamKind::Float, 0, 0.0, "0%"},
    {"ki", 3422, "Type", ParamKind::Float, 0, 0.0, "LP24"},
    {"dr", 3214, "Drive", ParamKind::Float, 0, 0.5, "0.0 dB"},
    {"ga", 3290, "Gain", ParamKind::Float, 0, 0.5, "0.0 dB"},
    {"frcv", 3151423, "Cutoff Mod", ParamKind::Float, 0, 0.5, "0.0 oct"},
    {"recv", 3496422, "Resonance Mod", ParamKind::Float, 0, 0.5, "0%"},
    {"kicv", 3291729, "Type Mod", ParamKind::Float, 0, 0.5, "0.00"},
    {"drcv", 3091841, "Drive Mod", ParamKind::Float, 0, 0.5, "0.0 dB"},
    {"gacv", 3164877, "Gain Mod", ParamKind::Float, 0, 0.5, "0.0 dB"},
    {"mix", 108124, "Mix", ParamKind::Float, 0, 1.0, "100%"},
    {"ch", 3173, "Channel", ParamKind::Enum, 4, 0.0, "Stereo"},
    {"di", 3205, "Distortion Type", ParamKind::Enum, 6, 0.0, "Clean"},
    {"xsmpl", 114356814, "Quality", ParamKind::Enum, 3, 1.0, "X4"},
    {"moty", 3357607, "Modulator Type", ParamKind::Enum, 6, 6.0, "AudioRate"},
    {"moam", 3357006, "Modulator Gain", ParamKind::Float, 0, 0.5191135, "0.0 dB"},
    {"mofr", 3357166, "Modulator Frequency", ParamKind::Float, 0, 0.2369037, "10.0 Hz"},
    {"mofrsy", 1078756564, "Modulator Frequency (Sync)", ParamKind::Int, 64, 0.0, "Free"},
    {"moatk", 104067510, "Modulator Attack", ParamKind::Float, 0, 0.1, "10.0 ms"},
    {"morel", 104083383, "Modulator Release", ParamKind::Float, 0, 0.1825742, "100.0 ms"},
    {"safety", 1237589714, "Safety Limiter", ParamKind::Bool, 1, 1.0, "On"},
};

TEST(PlugParams, HostPresentationOfEveryParameter) {
    PlugParams params;
    const auto map = params.param_map();
    // Asserted, not expected, so the loop below never indexes past the end of rows.
    ASSERT_EQ(map.size(), std::size(rows));
    for (size_t i = 0; i < map.size(); ++i) {
        const Row& r = rows[i];
        const framework::Param& p = *map[i].param;
        SCOPED_TRACE(r.id);
        EXPECT_EQ(map[i].id, r.id);
        EXPECT_EQ(map[i].group, "");
        EXPECT_EQ(framework::param_hash(map[i].id), r.hash);
        EXPECT_EQ(p.name(), r.name);
        EXPECT_EQ(p.kind(), r.kind);
        EXPECT_EQ(p.step_count(), r.steps);
        const double clap_max = r.steps == 0 ? 1.0 : r.steps;
        // Stepped parameters scale the normalised default by their step count, e.g. Modulator
        // Type's 1.0 * 6 = 6.0.
        const double clap_default = r.steps == 0 ? p.default_normalized() : p.default_normalized() * r.steps;
        EXPECT_LE(clap_default, clap_max);
        EXPECT_NEAR(clap_default, r.clap_default, 2e-6);
        // A fresh instance sits exactly at its default.
        EXPECT_EQ(p.normalized(), p.default_normalized());
        // The text includes the unit, e.g. the cutoff default reads "1.00 kHz".
        EXPECT_EQ(p.normalized_to_text(p.default_normalized(), true), r.default_text);
    }
}

TEST(PlugParams, FreshInstanceValues) {
    PlugParams p;
    EXPECT_EQ(p.mod_type.value(), ParamModulator::AudioRate);
    EXPECT_EQ(p.quality.value(), ParamQuality::X4);
    EXPECT_TRUE(p.safety.value());
    EXPECT_EQ(p.mod_sync.value(), 0);
    EXPECT_EQ(p.cutoff.value(), 1000.0f);
}

// Skew factors: 2^x for the octave curves, and the gain skew that puts the
// middle of the dB interval at normalised 0.5.
TEST(PlugParams, SkewFactorsAndPlacement) {
    PlugParams p;
    // Exact float skew factors of each range. A change to a range formula shows up here first.
    EXPECT_FLOAT_EQ(p.cutoff.range().factor, 0.17677669f);
    EXPECT_FLOAT_EQ(p.resonance.range().factor, 2.2191389f);
    EXPECT_NEAR(p.drive.range().factor, 0.166607, 1e-5);
    EXPECT_NEAR(p.gain.range().factor, 0.150190, 1e-5);
    EXPECT_NEAR(p.mod_amount.range().factor, 0.316375, 1e-5);
    EXPECT_FLOAT_EQ(p.mod_freq.range().factor, 0.18946457f);
    EXPECT_FLOAT_EQ(p.mod_attack.range().factor, 0.5f);
    EXPECT_FLOAT_EQ(p.mod_release.range().factor, 0.5f);

    // 0 dB sits in the middle of Drive and Gain.
    EXPECT_NEAR(p.drive.preview_normalized(1.0f), 0.5f, 1e-6);
    // preview_normalized() maps plain unity gain to the middle of the control. For Drive and Gain
    // that middle is 0 dB.
    EXPECT_NEAR(p.gain.preview_normalized(1.0f), 0.5f, 1e-6);
    // Modulator Gain's skew is that of -18..+18 dB over a range from silence, so 0 dB lies above the middle.
    EXPECT_GT(p.mod_amount.default_normalized(), 0.5f);
    // The bottom of Modulator Gain is silence, which the formatter writes as "-inf".
    EXPECT_EQ(p.mod_amount.normalized_to_text(0.0f, true), "-inf dB");

    // Cutoff: 2 + 0.5^(1 / 0.17677669) * 47998 Hz at the middle; 1000 Hz just above it.
    ASSERT_TRUE(p.cutoff.set_normalized(0.5f));
    // 0.5^(1 / 0.17677669) is about 0.0198, so the middle sits near 2 + 950 Hz. The 1000 Hz
    // default therefore lies above normalised 0.5, as the rows table's 0.5042492 shows.
    EXPECT_NEAR(p.cutoff.plain(), 2.0 + std::pow(0.5, 1.0 / 0.17677669) * 47998.0, 0.05);
    EXPECT_GT(p.cutoff.default_normalized(), 0.5f);

    // The range ends map to 0 and 1 and back, and values outside clamp.
    for (framework::FloatParam* f : {&p.cutoff, &p.drive, &p.gain, &p.mod_amount, &p.mod_freq}) {
        // Both range ends round-trip exactly. A plain value above the maximum normalises to 1
        // rather than beyond it.
        SCOPED_TRACE(f->name());
        EXPECT_EQ(f->preview_normalized(f->range().min), 0.0f);
        EXPECT_EQ(f->preview_normalized(f->range().max), 1.0f);
        EXPECT_FLOAT_EQ(f->preview_plain(1.0f), f->range().max);
        EXPECT_EQ(f->preview_plain(0.0f), f->range().min);
        EXPECT_EQ(f->preview_normalized(f->range().max * 2.0f), 1.0f);
    }
}

TEST(PlugParams, SteppedValuesRoundAndClamp) {
    PlugParams p;
    struct Case {
        float normalized;
        ParamQuality quality;  // round(n * 3)
    };
    // round(n * 3) gives 0.16 → 0.48 → X2 and 0.17 → 0.51 → X4. It gives 0.5 → 1.5 → X8, so halves
    // round up, and 0.84 → 2.52 → X16.
    for (auto [n, q] : {Case{1.0f, ParamQuality::X16}, Case{0.0f, ParamQuality::X2}, Case{0.16f, ParamQuality::X2},
                        Case{0.17f, ParamQuality::X4}, Case{0.5f, ParamQuality::X8}, Case{0.8f, ParamQuality::X8},
                        Case{0.84f, ParamQuality::X16}}) {
        ASSERT_TRUE(p.quality.set_normalized(n));
        EXPECT_EQ(p.quality.value(), q) << n;
        // Once set, the stored normalised value is snapped to the step, e.g. 0.8 reads back as
        // 2/3.
        EXPECT_FLOAT_EQ(p.quality.normalized(), static_cast<float>(q) / 3.0f);
    }
    EXPECT_EQ(p.quality.normalized_to_text(1.0f, true), "X16");

    // The integer parameter accepts 0..64.
    EXPECT_TRUE(p.mod_sync.set_plain(70.0f));
    // Out-of-range plain values are clamped and still accepted, so set_plain() returns true.
    EXPECT_EQ(p.mod_sync.value(), 64);
    EXPECT_TRUE(p.mod_sync.set_plain(-3.0f));
    EXPECT_EQ(p.mod_sync.value(), 0);
    EXPECT_TRUE(p.mod_sync.set_normalized(0.5f));
    // 0.5 * 64 = 32, and 16 / 64 = 0.25 in the other direction.
    EXPECT_EQ(p.mod_sync.value(), 32);
    EXPECT_FLOAT_EQ(p.mod_sync.preview_normalized(16.0f), 0.25f);

    // Booleans: on above one half.
    EXPECT_TRUE(p.safety.set_normalized(0.5f));
    // Exactly one half is still Off: the switch needs a value strictly above 0.5.
    EXPECT_FALSE(p.safety.value());
    EXPECT_EQ(p.safety.normalized_to_text(0.5f, true), "Off");
    EXPECT_TRUE(p.safety.set_normalized(0.51f));
    EXPECT_TRUE(p.safety.value());
}

TEST(PlugParams, NonFiniteHostValuesAreIgnored) {
    PlugParams p;
    for (auto& e : p.param_map()) {
        SCOPED_TRACE(e.id);
        const float before = e.param->plain();
        // Each setter reports NaN or infinity as refused. A NaN modulation offset changes neither
        // the plain nor the modulated value.
        EXPECT_FALSE(e.param->set_normalized(NAN));
        EXPECT_FALSE(e.param->set_plain(NAN));
        EXPECT_FALSE(e.param->set_plain(INFINITY));
        e.param->set_modulation_offset(NAN);
        EXPECT_EQ(e.param->plain(), before);
        EXPECT_EQ(e.param->modulated_plain(), before);
    }
}

// Cutoff picks its precision from the unrounded value: 9.999 keeps two decimals and rounds to
// "10.00 Hz", and 999.96 stays in Hz as "1000.0 Hz". Type names appear only close to a named
// position; 2.255 is HP18, but 2.27 prints as a number. Rounded values drop a negative zero,
// percentages keep "-0", and gains below the -inf threshold print "-inf".
TEST(ValueTexts, Formatters) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {params::v2s_f32_freq_cutoff(2.0f), "2.00 Hz"},
        {params::v2s_f32_freq_cutoff(9.999f), "10.00 Hz"},
        {params::v2s_f32_freq_cutoff(100.0f), "100.0 Hz"},
        {params::v2s_f32_freq_cutoff(999.96f), "1000.0 Hz"},
        {params::v2s_f32_freq_cutoff(1000.0f), "1.00 kHz"},
        {params::v2s_f32_freq_cutoff(48000.0f), "48.00 kHz"},
        {params::v2s_f32_freq_mod(0.0f), "0.00 Hz"},
        {params::v2s_f32_freq_mod(9.5f), "9.50 Hz"},
        {params::v2s_f32_freq_mod(10.0f), "10.0 Hz"},
        {params::v2s_f32_freq_mod(99.5f), "99.5 Hz"},
        {params::v2s_f32_freq_mod(150.0f), "150 Hz"},
        {params::v2s_f32_freq_mod(440.0f), "440 Hz"},
        {params::v2s_f32_freq_mod(20000.0f), "20.00 kHz"},
        {params::v2s_i32_sync_time(0), "Free"},
        {params::v2s_i32_sync_time(-5), "Free"},
        {params::v2s_i32_sync_time(1), "1/16"},
        {params::v2s_i32_sync_time(4), "4/16"},
        {params::v2s_i32_sync_time(64), "64/16"},
        {params::v2s_f32_filter_type(0.0f), "LP24"},
        {params::v2s_f32_filter_type(3.0f), "Peak"},
        {params::v2s_f32_filter_type(3.75f), "LP18"},
        {params::v2s_f32_filter_type(2.255f), "HP18"},
        {params::v2s_f32_filter_type(2.27f), "2.27"},
        {params::v2s_f32_filter_type(3.7f), "3.70"},
        {params::v2s_f32_filter_type(1.234f), "1.23"},
        {params::v2s_f32_filter_type(4.0f), "4.00"},  // reduces to LP24, but the tolerance is tested on 4.0 itself
        {fmt::v2s_f32_rounded(-0.04f, 1), "0.0"},
        {fmt::v2s_f32_rounded(-2.5f, 1), "-2.5"},
        {fmt::v2s_f32_rounded(-0.004f, 2), "0.00"},
        {fmt::v2s_f32_rounded(12.345f, 2), "12.35"},
        {fmt::v2s_f32_rounded(-36.0f, 1), "-36.0"},
        {fmt::v2s_f32_percentage(1.0f, 0), "100"},
        {fmt::v2s_f32_percentage(-0.5f, 0), "-50"},
        {fmt::v2s_f32_percentage(0.004f, 0), "0"},
        {fmt::v2s_f32_percentage(-0.004f, 0), "-0"},
        {fmt::v2s_f32_gain_to_db(1.0f, 1), "0.0"},
        {fmt::v2s_f32_gain_to_db(0.0f, 1), "-inf"},
        {fmt::v2s_f32_gain_to_db(9.9e-6f, 1), "-inf"},
        {fmt::v2s_f32_gain_to_db(0.015848929f, 1), "-36.0"},
        {fmt::v2s_f32_gain_to_db(63.095745f, 1), "36.0"},
        {fmt::v2s_f32_gain_to_db(7.943283f, 1), "18.0"},
        {fmt::v2s_f32_gain_to_db(0.5f, 1), "-6.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// The parameters append their unit suffix to the formatter's text.
TEST(ValueTexts, ParametersAppendTheirUnit) {
    // Each case checks a parameter's text with and without its unit. Parameters with no unit give
    // the same text both ways.
    PlugParams p;
    struct Case {
        framework::Param& param;
        float plain;
        const char* with_unit;
        const char* without;
    };
    const Case cases[] = {
        {p.cutoff_mod, -0.04f, "0.0 oct", "0.0"},  {p.resonance_mod, -0.004f, "-0%", "-0"},
        {p.mix, 0.004f, "0%", "0"},                {p.drive, 0.015848929f, "-36.0 dB", "-36.0"},
        {p.mod_attack, 250.0f, "250.0 ms", "250.0"}, {p.filter_type_mod, -1.5f, "-1.50", "-1.50"},
        {p.mod_type, 3.0f, "Square", "Square"},    {p.mod_sync, 16.0f, "16/16", "16/16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param.name());
        // The plain value goes through its normalised form, so the text reflects any clamping or
        // snapping the parameter applies.
        const float n = c.param.preview_normalized(c.plain);
        EXPECT_EQ(c.param.normalized_to_text(n, true), c.with_unit);
        EXPECT_EQ(c.param.normalized_to_text(n, false), c.without);
    }
}

TEST(ValueTexts, Parsers) {
    using Parser = std::optional<float> (*)(std::string_view);
    // The sync parser returns an integer. The wrapper below converts it to float so every parser
    // fits the same Parser pointer type, and the unary plus turns the captureless lambda into that
    // pointer.
    struct Case {
        Parser parse;
        const char* text;
        std::optional<double> expected;
    };
    const auto sync = [](std::string_view t) -> std::optional<float> {
        const auto v = params::s2v_i32_sync_time(t);
        return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
    };
    const Parser hz = fmt::s2v_f32_hz_then_khz;
    const Parser db = fmt::s2v_f32_gain_to_db;
    const Parser pct = fmt::s2v_f32_percentage;
    const Parser type = params::s2v_f32_filter_type;
    const Parser syn = +sync;
    // A note n reads as 440 * 2^((n - 69) / 12), detuned by c cents: * 2^(c / 1200).
    const auto note = [](double n, double cents = 0.0) { return 440.0 * std::pow(2.0, (n - 69.0) / 12.0 + cents / 1200.0); };
    // "C#4" is note 61, so 440 * 2^(-8/12) ≈ 277.2 Hz. Cents multiply further, e.g. +50 cents on
    // A4 gives about 452.9 Hz. A lone "k" is not a kHz suffix, so "1k" reads as 1.
    const Case cases[] = {
        {hz, "1.5 kHz", 1500.0},
        {hz, "1.5KHZ", 1500.0},
        {hz, "1000", 1000.0},
        {hz, "1000hz", 1000.0},
        {hz, "1000 Hz", 1000.0},
        {hz, "1k", 1.0},
        {hz, "A4", 440.0},
        {hz, "a4", 440.0},
        {hz, "A 4", 440.0},
        {hz, "C#4", note(61)},
        {hz, "c-1", note(0)},
        {hz, "B3", note(59)},
        {hz, "A4, +50 cents", note(69, 50)},
        {hz, "A4,-100c", note(69, -100)},
        {hz, "G2, 7 ct.", note(43, 7)},
        {hz, "A4, many", std::nullopt},
        {hz, "H4, 10", std::nullopt},
        {hz, "A", std::nullopt},
        {hz, "A4000000000", std::nullopt},
        {hz, "kHz", std::nullopt},
        {hz, "nan", std::nullopt},
        {hz, "inf Hz", std::nullopt},
        {hz, "", std::nullopt},
        {pct, "50%", 0.5},
        {pct, "50 %", 0.5},
        {pct, "-50", -0.5},
        {pct, "1e2%%", 1.0},
        {pct, "fifty", std::nullopt},
        {pct, "nan%", std::nullopt},
        {db, "-inf", 0.0},
        {db, "-INF dB", 0.0},
        {db, "0 dB", 1.0},
        {db, "6", std::pow(10.0, 6.0 / 20.0)},
        {db, "+18 dB", std::pow(10.0, 18.0 / 20.0)},
        {db, "-99", std::pow(10.0, -99.0 / 20.0)},
        {db, "-100", 0.0},
        {db, "inf", std::nullopt},
        {db, "nan dB", std::nullopt},
        {db, "loud", std::nullopt},
        {type, "band", 1.0},
        {type, "HPBP", 1.5},
        {type, " LP24 ", 0.0},
        {type, "peak filter", 3.0},
        {type, "lp12x", 3.5},
        {type, "hp6", 2.75},
        {type, "1.75", 1.75},
        {type, "hp", std::nullopt},
        {type, "nan", std::nullopt},
        {syn, " FREE ", 0.0},
        {syn, "freely", 0.0},
        {syn, "3/0", 0.0},
        {syn, "1/16/2", 1.0},
        {syn, "1/4", 4.0},
        {syn, "3/8", 6.0},
        {syn, "1/3", 5.0},
        {syn, "2/1", 32.0},
        {syn, "5/1", 80.0},
        {syn, "-1/4", -4.0},
        {syn, "4", std::nullopt},
        {syn, "fre", std::nullopt},
        {syn, "x/4", std::nullopt},
        {syn, "1/", std::nullopt},
        {syn, "99999999999/1", std::nullopt},   // overflows 32 bits: refused, not wrapped
        {syn, "134217728/-1", std::nullopt},    // 134217728 * 16 leaves 32 bits
        {syn, "-134217728/-1", std::nullopt},   // INT32_MIN / -1 leaves 32 bits
        {syn, "-134217728/1", -2147483648.0},   // INT32_MIN itself fits
        {syn, "268435457/16", std::nullopt},    // would wrap to 16 / 16
        {syn, "200000000/16", std::nullopt},    // would wrap to a negative number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = c.parse(c.text);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            // The tolerance is relative, so an expected 0 must be parsed as exactly 0.
            EXPECT_NEAR(*v, *c.expected, std::fabs(*c.expected) * 1e-6);
        }
    }
}

// Typed text through each parameter: trimmed, parsed by its own parser or by
// the default rule (unit suffixes dropped, then a number), then clamped.
TEST(ValueTexts, TypedTextThroughTheParameters) {
    PlugParams p;
    struct Case {
        framework::Param& param;
        const char* text;
        std::optional<float> plain;
    };
    // The default rule needs the unit after a space, so "2.5oct" is refused; repeated unit words
    // are dropped. Results are clamped to the range, e.g. "1e50" becomes 10 and a cutoff of "1k",
    // which reads as 1, becomes 2. A number that overflows float, like "1e400", is refused. Choice
    // names match case-sensitively ("x16" fails), while the switch takes On/True/Off/False in any
    // case.
    const Case cases[] = {
        {p.cutoff_mod, "2.5 oct", 2.5f},
        {p.cutoff_mod, " 2.5 oct oct ", 2.5f},
        {p.cutoff_mod, "2.5oct", std::nullopt},
        {p.cutoff_mod, "+3", 3.0f},
        {p.cutoff_mod, "1e50", 10.0f},
        {p.cutoff_mod, "1e400", std::nullopt},
        {p.cutoff_mod, "nan", std::nullopt},
        {p.cutoff_mod, "-inf", std::nullopt},
        {p.filter_type_mod, "-1.5", -1.5f},
        {p.drive_mod, "-12 dB", -12.0f},
        {p.mod_attack, "250 ms", 250.0f},
        {p.mod_release, "nothing", std::nullopt},
        {p.cutoff, "1k", 2.0f},
        {p.cutoff, "20 kHz", 20000.0f},
        {p.cutoff, "A4", 440.0f},
        {p.resonance, "50%", 0.5f},
        {p.mix, "150", 1.0f},
        {p.gain, "-inf", 0.01f},
        {p.mod_amount, "-inf dB", 0.0f},
        {p.drive, "0 dB", 1.0f},
        {p.filter_type, "peak", 3.0f},
        {p.mod_freq, "2.5 kHz", 2500.0f},
        {p.mod_sync, "1/4", 4.0f},
        {p.mod_sync, "5/1", 64.0f},
        {p.mod_sync, "Free", 0.0f},
        {p.quality, "X16", 3.0f},
        {p.quality, " X8 ", 2.0f},
        {p.quality, "x16", std::nullopt},
        {p.channel, "Side", 4.0f},
        {p.mod_type, "EnvelopeExt", 5.0f},
        {p.mod_type, "Envelope Ext", std::nullopt},
        {p.safety, "On", 1.0f},
        {p.safety, " TRUE ", 1.0f},
        {p.safety, "off", 0.0f},
        {p.safety, "False", 0.0f},
        {p.safety, "yes", std::nullopt},
        {p.safety, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param.name()) + " <- '" + c.text + "'");
        const auto n = c.param.text_to_normalized(c.text);
        ASSERT_EQ(n.has_value(), c.plain.has_value());
        if (n) {
            // The tolerance is relative with a small floor, so the expected 0 values still pass
            // within float rounding.
            EXPECT_NEAR(c.param.preview_plain(*n), *c.plain, std::fabs(*c.plain) * 1e-5 + 1e-6);
        }
    }
}

TEST(Morph, SnapTakesTheNearestNameWithTiesToTheEarlier) {
    struct Case {
        float x;
        const char* name;
    };
    // Positions wrap with period 4, so -0.5 reads as 3.5, which the parser names LP12, and 9.0
    // reads as 1, Band. 4.0, -4.0 and non-finite input all snap to LP24.
    for (auto [x, name] : {Case{0.25f, "LP24"}, Case{2.375f, "HP18"}, Case{3.125f, "Peak"}, Case{3.9f, "LP18"},
                           Case{-0.5f, "LP12"}, Case{4.0f, "LP24"}, Case{-4.0f, "LP24"}, Case{1.3f, "HPBP"},
                           Case{9.0f, "Band"}, Case{INFINITY, "LP24"}, Case{NAN, "LP24"}}) {
        EXPECT_EQ(morph::snap(x).name, name) << x;
    }
}

}  // namespace
}  // namespace pemrix
