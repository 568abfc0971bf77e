// The hint line's texts and the choice of the hint by its priority rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/tooltip.h"

using namespace pemrix::ui;
using K = Tooltip::Kind;

namespace {

// One row of the text table: the tooltip to render, the modulation flag handed to render as its
// second argument, and the exact text expected back.
struct TextCase {
    Tooltip tooltip;
    bool modulation;
    const char* text;
};

// Builds a tooltip with only kind and index set, so position and version keep whatever defaults
// Tooltip gives them; index defaults to 0 for kinds with no variants.
Tooltip of(K kind, uint8_t index = 0) {
    Tooltip t;
    t.kind = kind;
    t.index = index;
    return t;
}
// For filter types the position, not the index, picks the variant: the table expects 0.5 to read
// lpbp, 2.25 hp18, 3.1 peak, and -0.1 to read the same as 3.9, as lp18.
Tooltip type_at(float position) {
    Tooltip t = of(K::FilterType);
    t.position = position;
    return t;
}

// The version string is moved into the tooltip; render is expected to print it after a "v", so
// "1.4.2" shows as "v1.4.2".
Tooltip updating(std::shared_ptr<const std::string> version) {
    Tooltip t = of(K::Update);
    t.version = std::move(version);
    return t;
}

}  // namespace

// Out-of-range indices are part of the table: distortion 7, modulator 200 and channel 5 are
// expected to read like index 0, while style 3 and range 9 read like their last variant (simple
// and large).
TEST(TooltipText, EveryHintReadsAsWritten) {
    const auto version = std::make_shared<const std::string>("1.4.2");
    // The modulation flag changes the second line only for drive, filter type, cutoff and gain;
    // distortion 3 with the flag set still reads "warm", and None stays empty either way.
    const std::vector<TextCase> cases{
        {of(K::Distortion, 0), false, "drag/scroll/hold mouse wheel to change the nonlinearity\nclean - no distortion applied"},
        {of(K::Distortion, 1), false, "drag/scroll/hold mouse wheel to change the nonlinearity\nsubtle - a subtle saturation in the resonance feedback path"},
        {of(K::Distortion, 2), false, "drag/scroll/hold mouse wheel to change the nonlinearity\nheavy - a heavy saturation in the cascade feedback path"},
        {of(K::Distortion, 3), true, "drag/scroll/hold mouse wheel to change the nonlinearity\nwarm - even harmonic heavy saturation"},
        {of(K::Distortion, 4), false, "drag/scroll/hold mouse wheel to change the nonlinearity\nfuzz - heavy distortion with amplitude dependent bias"},
        {of(K::Distortion, 5), false, "drag/scroll/hold mouse wheel to change the nonlinearity\nchew - an even harmonic heavy crunchy distortion"},
        {of(K::Distortion, 6), false, "drag/scroll/hold mouse wheel to change the nonlinearity\nfold - a harsh sine wavefolding distortion"},
        {of(K::Distortion, 7), false, "drag/scroll/hold mouse wheel to change the nonlinearity\nclean - no distortion applied"},
        {of(K::Drive), false, "controls how much \"drive\" is applied\ndetermines the effect the nonlinearity has on the sound"},
        {of(K::Drive), true, "controls how much \"drive\" is applied\nshift or right mouse drag to set modulation amount"},
        {type_at(0.0f), false, "select a filter type, ctrl to smoothly blend between types\nlp24 - steep (24db/oct) lowpass filter"},
        {type_at(0.5f), false, "select a filter type, ctrl to smoothly blend between types\nlpbp - left skewed bandpass filter"},
        {type_at(1.0f), false, "select a filter type, ctrl to smoothly blend between types\nband - classic (12db/oct) bandpass filter"},
        {type_at(1.5f), false, "select a filter type, ctrl to smoothly blend between types\nhpbp - right skewed bandpass filter"},
        {type_at(2.0f), false, "select a filter type, ctrl to smoothly blend between types\nhp24 - steep (24db/oct) highpass filter"},
        {type_at(2.25f), false, "select a filter type, ctrl to smoothly blend between types\nhp18 - steep (18db/oct) highpass filter"},
        {type_at(2.5f), false, "select a filter type, ctrl to smoothly blend between types\nhp12 - classic (12db/oct) highpass filter"},
        {type_at(2.75f), false, "select a filter type, ctrl to smoothly blend between types\nhp6 - one pole (6db/oct) highpass filter"},
        {type_at(3.1f), false, "select a filter type, ctrl to smoothly blend between types\npeak - peak/bell filter shape"},
        {type_at(3.25f), false, "select a filter type, ctrl to smoothly blend between types\nlp6 - one pole (6db/oct) lowpass filter"},
        {type_at(3.5f), false, "select a filter type, ctrl to smoothly blend between types\nlp12 - classic (12db/oct) lowpass filter"},
        {type_at(3.9f), false, "select a filter type, ctrl to smoothly blend between types\nlp18 - steep (18db/oct) lowpass filter"},
        {type_at(-0.1f), false, "select a filter type, ctrl to smoothly blend between types\nlp18 - steep (18db/oct) lowpass filter"},
        {type_at(3.1f), true, "select a filter type, ctrl to smoothly blend between types\nshift or right mouse drag to set the modulation amount"},
        {of(K::ModSource, 0), false, "select the modulation source, middle mouse to open menu\nsine - periodic sine oscillator"},
        {of(K::ModSource, 1), false, "select the modulation source, middle mouse to open menu\ntriangle - periodic triangle oscillator"},
        {of(K::ModSource, 2), false, "select the modulation source, middle mouse to open menu\nsaw - periodic saw oscillator"},
        {of(K::ModSource, 3), false, "select the modulation source, middle mouse to open menu\nsquare - periodic square oscillator"},
        {of(K::ModSource, 4), false, "select the modulation source, middle mouse to open menu\nenvelope - peak envelope follower on the main input"},
        {of(K::ModSource, 5), false, "select the modulation source, middle mouse to open menu\nenvelope - peak envelope follower on the sidechain input"},
        {of(K::ModSource, 6), true, "select the modulation source, middle mouse to open menu\naudio rate - use sidechain input as the modulation signal"},
        {of(K::ModSource, 200), false, "select the modulation source, middle mouse to open menu\nsine - periodic sine oscillator"},
        {of(K::ModRate), false, "the frequency of the modulator\nhold alt or rmb to sync it to project tempo"},
        {of(K::ModAmount), false, "the gain/amount of the modulation control signal\nhold ctrl for more precise control"},
        {of(K::ModRelease), false, "the release time of the envelope follower\nhold ctrl for more precise control"},
        {of(K::ModAttack), false, "the attack time of the envelope follower\nhold ctrl for more precise control"},
        {of(K::ModButton), false, "show modulation related parameters\nthey are also available by holding shift"},
        {of(K::Mix), false, "the global mix parameter\napplied in the oversampled path, avoiding phasing"},
        {of(K::Channel, 0), false, "choose what channels to apply the filter to\nstereo - process all available channels"},
        {of(K::Channel, 1), false, "choose what channels to apply the filter to\nleft - process only the left channel"},
        {of(K::Channel, 2), false, "choose what channels to apply the filter to\nright - process only the right channel"},
        {of(K::Channel, 3), false, "choose what channels to apply the filter to\nmid - process only the mid channel"},
        {of(K::Channel, 4), false, "choose what channels to apply the filter to\nside - process only the side channel"},
        {of(K::Channel, 5), false, "choose what channels to apply the filter to\nstereo - process all available channels"},
        {of(K::Quality), false, "choose the internal oversampling rate\na tradeoff between cpu usage and amount of aliasing"},
        {of(K::Limiter), false, "enable the internal safety limiter at 0 dBFS\nprevents the output from getting too loud"},
        {of(K::ExtraButton), false, "show extra parameters (mix, quality, channel, limiter)\nctrl click or double click to open ui settings menu"},
        {of(K::LimiterActive), false, "the output is too loud! the safety limiter is active\nyou can turn it off in the 'extra' menu"},
        {of(K::Style, 0), false, "choose the ui color scheme\nlight - color scheme with light colored background"},
        {of(K::Style, 1), false, "choose the ui color scheme\ndark - color scheme with dark colored background"},
        {of(K::Style, 2), false, "choose the ui color scheme\nsimple - a monochrome color scheme"},
        {of(K::Style, 3), false, "choose the ui color scheme\nsimple - a monochrome color scheme"},
        {of(K::Range, 0), false, "choose the gain range\nsmall - -24db to +24db"},
        {of(K::Range, 1), false, "choose the gain range\nmedium - -36db to +36db"},
        {of(K::Range, 2), false, "choose the gain range\nlarge - -48db to +48db"},
        {of(K::Range, 9), false, "choose the gain range\nlarge - -48db to +48db"},
        {of(K::Guides), false, "toggle the frequency/gain guides\nguides can also be shown by holding middle mouse button"},
        {of(K::UiButton), false, "open the ui settings menu\nhere you can change the ui style, gain range and more"},
        {of(K::Cutoff), false, "controls the filter cutoff frequency and resonance\nhold ctrl for more precise control"},
        {of(K::Cutoff), true, "controls the filter cutoff frequency and resonance\nshift or right mouse click to control the modulation"},
        {of(K::Gain), false, "controls the overall filter gain\nhold ctrl for more precise control"},
        {of(K::Gain), true, "controls the overall filter gain\nshift or right mouse click to control the modulation"},
        {of(K::Support), false, "consider supporting me if you like the plugin <3\nit'd help me make more free plugins in the future"},
        {updating(version), false, "new update is available: v1.4.2\nclick here to download it"},
        {of(K::None), true, ""},
        {of(K::ModulationMode), true, "you are in modulation mode\nshift/rmb drag a parameter to set modulation amount"},
        {of(K::Resize), false, "drag to resize the plugin window\ndouble click on the logo to reset the scale"},
    };
    // On a mismatch the row's kind, index, position and flag are printed, since several rows share
    // a kind and only these fields tell them apart.
    for (const TextCase& c : cases)
        EXPECT_EQ(Tooltip::render(c.tooltip, c.modulation), c.text)
            << "kind " << int(c.tooltip.kind) << " index " << int(c.tooltip.index) << " position "
            << c.tooltip.position << " modulation " << c.modulation;
}

namespace {

// The support services' answer, and how often the choice asked for it.
std::shared_ptr<const std::string> g_newest;
// Reset by the first test before each choice so it counts the update lookups made by that one
// choice.
int g_update_calls = 0;
// Handed to choose_hint as its update callback; each call is counted and returns whatever choose
// last stored in g_newest.
std::shared_ptr<const std::string> fake_update() {
    ++g_update_calls;
    return g_newest;
}

// Everything one choice needs: the widget state given to choose_hint and the answer the update
// callback will return.
struct Scene {
    // The immediately called lambda clears donate_message, so the plea (rule 47) holds only in
    // scenes that set it and an empty scene is expected to give None (rule 48).
    HintInput in = [] {
        HintInput h;
        h.donate_message = false;
        return h;
    }();
    // Null means the update callback answers with no version, which rule 46 needs in order to
    // fail.
    std::shared_ptr<const std::string> newest;
};

// One priority rule; number is its place in the table starting at 1, and the first test treats
// numbers 46 and up as the rules reached only after asking for an update.
struct Rule {
    int number;
    std::function<void(Scene&)> holds;  // makes the rule hold
    K kind;
    const char* text;  // as the line shows it, with the frame's modulation view
};

// A dragged widget is also marked hovered, so each dragged rule also satisfies its hover twin
// further down, and the table order alone must decide between them.
WidgetLook dragged() { return {.dragged = true, .hovered = true}; }
WidgetLook hovered() { return {.hovered = true}; }

// Every rule in priority order, each made to hold in its own way; payload
// values differ from their neighbours' so that a wrong winner shows.
const std::vector<Rule>& rules() {
    // Built once and shared by all tests. The lambdas chain assignments with the comma operator,
    // and "gesture = modulation_view = true" sets both flags. Twin rules carry different payloads
    // (style Light then Simple, range Large then Small, filter position 3.1, 1.5, 0.6 then 2.5),
    // so a wrong winner shows in the text. Rule 21 sits just past the limiter thresholds (main
    // 0.21, hover 0.51), and rules 25 and 31 use out-of-range values 7 and 9 that are expected to
    // read stereo and clean.
    static const std::vector<Rule> table{
        {1, [](Scene& s) { s.in.resize_dragging = true; }, K::Resize,
         "drag to resize the plugin window\ndouble click on the logo to reset the scale"},
        {2, [](Scene& s) { s.in.ui_shown = true, s.in.style = dragged(), s.in.ui_style = UiStyle::Light; }, K::Style,
         "choose the ui color scheme\nlight - color scheme with light colored background"},
        {3, [](Scene& s) { s.in.ui_shown = true, s.in.range = dragged(), s.in.gain_range = GainRange::Large; }, K::Range,
         "choose the gain range\nlarge - -48db to +48db"},
        {4, [](Scene& s) { s.in.ui_shown = true, s.in.guides = dragged(); }, K::Guides,
         "toggle the frequency/gain guides\nguides can also be shown by holding middle mouse button"},
        {5, [](Scene& s) { s.in.extra_shown = true, s.in.channel = dragged(), s.in.channel_value = 3; }, K::Channel,
         "choose what channels to apply the filter to\nmid - process only the mid channel"},
        {6, [](Scene& s) { s.in.extra_shown = true, s.in.mix = dragged(); }, K::Mix,
         "the global mix parameter\napplied in the oversampled path, avoiding phasing"},
        {7, [](Scene& s) { s.in.extra_shown = true, s.in.limiter = dragged(); }, K::Limiter,
         "enable the internal safety limiter at 0 dBFS\nprevents the output from getting too loud"},
        {8, [](Scene& s) { s.in.extra_shown = true, s.in.quality = dragged(); }, K::Quality,
         "choose the internal oversampling rate\na tradeoff between cpu usage and amount of aliasing"},
        {9, [](Scene& s) { s.in.mod_shown = true, s.in.mod_type = dragged(), s.in.modulator_value = 5; }, K::ModSource,
         "select the modulation source, middle mouse to open menu\nenvelope - peak envelope follower on the sidechain input"},
        {10, [](Scene& s) { s.in.mod_shown = true, s.in.rate = dragged(); }, K::ModRate,
         "the frequency of the modulator\nhold alt or rmb to sync it to project tempo"},
        {11, [](Scene& s) { s.in.mod_shown = true, s.in.amount = dragged(); }, K::ModAmount,
         "the gain/amount of the modulation control signal\nhold ctrl for more precise control"},
        {12, [](Scene& s) { s.in.mod_shown = true, s.in.release = dragged(); }, K::ModRelease,
         "the release time of the envelope follower\nhold ctrl for more precise control"},
        {13, [](Scene& s) { s.in.mod_shown = true, s.in.attack = dragged(); }, K::ModAttack,
         "the attack time of the envelope follower\nhold ctrl for more precise control"},
        {14, [](Scene& s) { s.in.distortion = dragged(), s.in.distortion_value = 4; }, K::Distortion,
         "drag/scroll/hold mouse wheel to change the nonlinearity\nfuzz - heavy distortion with amplitude dependent bias"},
        {15, [](Scene& s) { s.in.drive = dragged(); }, K::Drive,
         "controls how much \"drive\" is applied\ndetermines the effect the nonlinearity has on the sound"},
        {16, [](Scene& s) { s.in.type = dragged(), s.in.filter_position = 3.1f; }, K::FilterType,
         "select a filter type, ctrl to smoothly blend between types\npeak - peak/bell filter shape"},
        {17, [](Scene& s) { s.in.gesture = s.in.modulation_view = true, s.in.drive_mod = dragged(); }, K::Drive,
         "controls how much \"drive\" is applied\nshift or right mouse drag to set modulation amount"},
        {18, [](Scene& s) { s.in.gesture = s.in.modulation_view = true, s.in.type_mod = dragged(), s.in.filter_position = 1.5f; },
         K::FilterType,
         "select a filter type, ctrl to smoothly blend between types\nshift or right mouse drag to set the modulation amount"},
        {19, [](Scene& s) { s.in.curve_freq_drag = true; }, K::Cutoff,
         "controls the filter cutoff frequency and resonance\nhold ctrl for more precise control"},
        {20, [](Scene& s) { s.in.curve_gain_drag = true; }, K::Gain,
         "controls the overall filter gain\nhold ctrl for more precise control"},
        {21, [](Scene& s) { s.in.main = 0.21f, s.in.limiter_warning_hover = 0.51f; },
         K::LimiterActive,
         "the output is too loud! the safety limiter is active\nyou can turn it off in the 'extra' menu"},
        {22, [](Scene& s) { s.in.ui_shown = true, s.in.style = hovered(), s.in.ui_style = UiStyle::Simple; }, K::Style,
         "choose the ui color scheme\nsimple - a monochrome color scheme"},
        {23, [](Scene& s) { s.in.ui_shown = true, s.in.range = hovered(), s.in.gain_range = GainRange::Small; }, K::Range,
         "choose the gain range\nsmall - -24db to +24db"},
        {24, [](Scene& s) { s.in.ui_shown = true, s.in.guides = hovered(); }, K::Guides,
         "toggle the frequency/gain guides\nguides can also be shown by holding middle mouse button"},
        {25, [](Scene& s) { s.in.extra_shown = true, s.in.channel = hovered(), s.in.channel_value = 7; }, K::Channel,
         "choose what channels to apply the filter to\nstereo - process all available channels"},
        {26, [](Scene& s) { s.in.extra_shown = true, s.in.quality = hovered(); }, K::Quality,
         "choose the internal oversampling rate\na tradeoff between cpu usage and amount of aliasing"},
        {27, [](Scene& s) { s.in.extra_shown = true, s.in.mix = hovered(); }, K::Mix,
         "the global mix parameter\napplied in the oversampled path, avoiding phasing"},
        {28, [](Scene& s) { s.in.extra_shown = true, s.in.limiter = hovered(); }, K::Limiter,
         "enable the internal safety limiter at 0 dBFS\nprevents the output from getting too loud"},
        {29, [](Scene& s) { s.in.extra_button_hot = s.in.extra_label_ui = true; }, K::UiButton,
         "open the ui settings menu\nhere you can change the ui style, gain range and more"},
        {30, [](Scene& s) { s.in.extra_button_hot = true; }, K::ExtraButton,
         "show extra parameters (mix, quality, channel, limiter)\nctrl click or double click to open ui settings menu"},
        {31, [](Scene& s) { s.in.distortion = hovered(), s.in.distortion_value = 9; }, K::Distortion,
         "drag/scroll/hold mouse wheel to change the nonlinearity\nclean - no distortion applied"},
        {32, [](Scene& s) { s.in.drive = hovered(); }, K::Drive,
         "controls how much \"drive\" is applied\ndetermines the effect the nonlinearity has on the sound"},
        {33, [](Scene& s) { s.in.type = hovered(), s.in.filter_position = 0.6f; }, K::FilterType,
         "select a filter type, ctrl to smoothly blend between types\nlpbp - left skewed bandpass filter"},
        {34, [](Scene& s) { s.in.gesture = s.in.modulation_view = true, s.in.drive_mod = hovered(); }, K::Drive,
         "controls how much \"drive\" is applied\nshift or right mouse drag to set modulation amount"},
        {35, [](Scene& s) { s.in.gesture = s.in.modulation_view = true, s.in.type_mod = hovered(), s.in.filter_position = 2.5f; },
         K::FilterType,
         "select a filter type, ctrl to smoothly blend between types\nshift or right mouse drag to set the modulation amount"},
        {36, [](Scene& s) { s.in.mod_shown = true, s.in.mod_type = hovered(), s.in.modulator_value = 6; }, K::ModSource,
         "select the modulation source, middle mouse to open menu\naudio rate - use sidechain input as the modulation signal"},
        {37, [](Scene& s) { s.in.mod_shown = true, s.in.rate = hovered(); }, K::ModRate,
         "the frequency of the modulator\nhold alt or rmb to sync it to project tempo"},
        {38, [](Scene& s) { s.in.mod_shown = true, s.in.amount = hovered(); }, K::ModAmount,
         "the gain/amount of the modulation control signal\nhold ctrl for more precise control"},
        {39, [](Scene& s) { s.in.mod_shown = true, s.in.release = hovered(); }, K::ModRelease,
         "the release time of the envelope follower\nhold ctrl for more precise control"},
        {40, [](Scene& s) { s.in.mod_shown = true, s.in.attack = hovered(); }, K::ModAttack,
         "the attack time of the envelope follower\nhold ctrl for more precise control"},
        {41, [](Scene& s) { s.in.mod_button_hot = true; }, K::ModButton,
         "show modulation related parameters\nthey are also available by holding shift"},
        {42, [](Scene& s) { s.in.curve_freq_hover = 0.51f; }, K::Cutoff,
         "controls the filter cutoff frequency and resonance\nhold ctrl for more precise control"},
        {43, [](Scene& s) { s.in.curve_gain_hover = 0.51f; }, K::Gain,
         "controls the overall filter gain\nhold ctrl for more precise control"},
        {44, [](Scene& s) { s.in.resize_hovering = true; }, K::Resize,
         "drag to resize the plugin window\ndouble click on the logo to reset the scale"},
        {45, [](Scene& s) { s.in.modulation_view = true; }, K::ModulationMode,
         "you are in modulation mode\nshift/rmb drag a parameter to set modulation amount"},
        {46, [](Scene& s) { s.newest = std::make_shared<const std::string>("2.0.0"); }, K::Update,
         "new update is available: v2.0.0\nclick here to download it"},
        {47, [](Scene& s) { s.in.donate_message = true; }, K::Support,
         "consider supporting me if you like the plugin <3\nit'd help me make more free plugins in the future"},
        {48, [](Scene&) {}, K::None, ""},
    };
    // Returned by reference; every test walks this same static table.
    return table;
}

// Stores the scene's answer in g_newest before calling, so fake_update returns this scene's
// version and not the one left by an earlier scene.
Tooltip choose(const Scene& s) {
    g_newest = s.newest;
    return choose_hint(s.in, &fake_update);
}

// Compares every field render reads. A null version counts as equal to an empty one, and positions
// are compared with exact float equality, which holds here because both sides come from the same
// assigned constants.
bool same_hint(const Tooltip& a, const Tooltip& b) {
    return a.kind == b.kind && a.index == b.index && a.position == b.position &&
           (a.version ? *a.version : "") == (b.version ? *b.version : "");
}

}  // namespace

// Each rule alone gives its hint and text; the support services are asked
// only when every rule before theirs has failed.
TEST(HintChoice, EachRuleAloneGivesItsText) {
    // Each rule runs on a fresh scene, so nothing set by an earlier rule can make a later one
    // hold.
    for (const Rule& rule : rules()) {
        Scene scene;
        rule.holds(scene);
        // Cleared per rule so the check below sees only the lookups of this one choice.
        g_update_calls = 0;
        const Tooltip got = choose(scene);
        EXPECT_EQ(got.kind, rule.kind) << "rule " << rule.number;
        // The scene's modulation_view is passed as the render flag, so rules 17, 18, 34, 35 and
        // 45, which set it, are checked against their modulation texts.
        EXPECT_EQ(Tooltip::render(got, scene.in.modulation_view), rule.text) << "rule " << rule.number;
        // Rules 1 to 45 must win without any update lookup; 46 to 48 must ask exactly once, so the
        // lookup happens only after every earlier rule fails and is not repeated.
        EXPECT_EQ(g_update_calls, rule.number >= 46 ? 1 : 0) << "rule " << rule.number;
    }
}

// A rule still wins when every later rule holds too, and loses to the rule
// just before it.
TEST(HintChoice, EachRuleBeatsEveryLaterOne) {
    // For each rule r, three choices are compared: r alone, r with every later rule also holding,
    // and r with the rule just before it.
    const auto& table = rules();
    for (size_t r = 0; r < table.size(); ++r) {
        Scene alone;
        table[r].holds(alone);
        // What r gives alone is the reference for the crowded scene, including its index, position
        // and version.
        const Tooltip expected = choose(alone);

        // Later setters first, so the winner's own payload is what remains.
        Scene crowded;
        // The loop runs later from the last index down to r, since "later-- > r" tests before
        // decrementing; r's own setter runs last and overwrites shared fields, so rule 2's Light
        // style is what remains after rule 22 set Simple.
        for (size_t later = table.size(); later-- > r;) table[later].holds(crowded);
        // Comparing the whole hint, not just the kind, catches a right winner that shows a later
        // rule's payload.
        EXPECT_TRUE(same_hint(choose(crowded), expected)) << "rule " << table[r].number << " among all later rules";

        // Rule 1 has no predecessor, so the pair check starts at the second rule.
        if (r > 0) {
            Scene pair;
            // The lower-priority rule is set first and the higher one second; only the kind is
            // compared, since the two setters may touch the same payload fields.
            table[r].holds(pair);
            table[r - 1].holds(pair);
            EXPECT_EQ(choose(pair).kind, table[r - 1].kind)
                << "rule " << table[r - 1].number << " over rule " << table[r].number;
        }
    }
}

// Conditions that fall just short: a panel's widget with the panel hidden,
// a modulation widget without the gesture, thresholds met exactly.
TEST(HintChoice, NearMissesFallThrough) {
    // A scene that only nearly meets some rule, with the hint expected to come out instead.
    struct Case {
        const char* name;
        std::function<void(Scene&)> set;
        Tooltip expected;
    };
    // The thresholds are strict: main must exceed 0.2 and the limiter and curve hovers must exceed
    // 0.5, which rules 21, 42 and 43 just clear. The label flag alone does nothing without a hot
    // extra button. Out-of-range choices are expected to come out already clamped: modulator 7 and
    // channel -1 as index 0, while distortion 6, its last variant, keeps its index.
    const std::vector<Case> cases{
        {"style dragged, ui panel hidden", [](Scene& s) { s.in.style = dragged(); }, of(K::None)},
        {"channel dragged in the ui panel", [](Scene& s) { s.in.ui_shown = true, s.in.channel = dragged(); }, of(K::None)},
        {"mod type dragged, mod panel hidden", [](Scene& s) { s.in.mod_type = dragged(), s.in.extra_shown = true; },
         of(K::None)},
        {"rate hovered, mod panel hidden", [](Scene& s) { s.in.rate = hovered(); }, of(K::None)},
        {"drive mod dragged without gesture", [](Scene& s) { s.in.drive_mod = dragged(); }, of(K::None)},
        {"type mod hovered without gesture", [](Scene& s) { s.in.type_mod = hovered(); }, of(K::None)},
        {"limiter warning, main at 0.2",
         [](Scene& s) { s.in.main = 0.2f, s.in.limiter_warning_hover = 1; }, of(K::None)},
        {"limiter warning, hover at 0.5",
         [](Scene& s) { s.in.limiter_warning_hover = 0.5f; }, of(K::None)},
        {"limiter warning not drawn (hover passed as 0)", [](Scene& s) { s.in.limiter_warning_hover = 0; }, of(K::None)},
        {"curve handles hovered at 0.5", [](Scene& s) { s.in.curve_freq_hover = s.in.curve_gain_hover = 0.5f; },
         of(K::None)},
        {"extra button hot with the ui label", [](Scene& s) { s.in.extra_label_ui = true; }, of(K::None)},
        {"modulator type past the last variant",
         [](Scene& s) { s.in.mod_shown = true, s.in.mod_type = dragged(), s.in.modulator_value = 7; },
         of(K::ModSource, 0)},
        {"negative channel", [](Scene& s) { s.in.extra_shown = true, s.in.channel = hovered(), s.in.channel_value = -1; },
         of(K::Channel, 0)},
        {"distortion at its last variant", [](Scene& s) { s.in.distortion = hovered(), s.in.distortion_value = 6; },
         of(K::Distortion, 6)},
    };
    // Compared with same_hint, so the expected index of the clamped cases is checked, not just the
    // kind.
    for (const Case& c : cases) {
        Scene scene;
        c.set(scene);
        EXPECT_TRUE(same_hint(choose(scene), c.expected)) << c.name;
    }

    // Without an answer from the support services the line falls to the plea.
    Scene plea;
    // With nothing else set, the plea is the only rule that can hold here.
    plea.in.donate_message = true;
    // A null callback stands for no update answer: choose_hint is expected to skip the update rule
    // and fall to the plea, and g_newest plays no part.
    EXPECT_EQ(choose_hint(plea.in, nullptr).kind, K::Support);
}
