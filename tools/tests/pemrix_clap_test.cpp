// The built pemrix.clap as a CLAP host sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "alloc_watch.h"
#include "clap_host.h"
#include "framework/param.h"
#include "signal.h"

using namespace testhost;


namespace {

// Loads the built library once for the whole suite. Every test shares lib_, and SetUp stops a test
// with the loader's error before any test touches a library that failed to load.
class PemrixClap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lib_ = new ClapLibrary(PEMRIX_CLAP_PATH); }
    static void TearDownTestSuite() { delete lib_; }
    void SetUp() override { ASSERT_TRUE(lib_->ok()) << lib_->error(); }
    static ClapLibrary* lib_;
};
ClapLibrary* PemrixClap::lib_ = nullptr;

TEST_F(PemrixClap, EntryFactoryAndDescriptor) {
    const clap::PluginEntry* e = lib_->entry();
    EXPECT_EQ(e->clap_version.major, 1u);
    EXPECT_EQ(e->clap_version.minor, 1u);
    EXPECT_EQ(e->clap_version.revision, 8u);
    // Near misses are refused: a trailing character, a truncated id, the empty id and a draft
    // name. The factory id must match exactly.
    for (const char* id : {"clap.plugin-factory!", "clap.plugin-factor", "", "clap.plugin-factory-draft/0"})
        EXPECT_EQ(e->get_factory(id), nullptr) << id;
    EXPECT_EQ(e->get_factory(nullptr), nullptr);

    const clap::PluginFactory* f = lib_->factory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    // An index past the single plug-in yields null and leaves the count at one.
    EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    const clap::PluginDescriptor* d = f->get_plugin_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    // Repeated lookups return the same descriptor pointer, so it is stable storage, not rebuilt
    // per call.
    EXPECT_EQ(f->get_plugin_descriptor(f, 0), d);
    EXPECT_EQ(d->clap_version.minor, 1u);
    EXPECT_STREQ(d->id, "zorvik.pemrix");
    EXPECT_STREQ(d->name, "pemrix");
    EXPECT_STREQ(d->vendor, "zorvik");
    EXPECT_STREQ(d->version, "1.0.1");
    EXPECT_STREQ(d->description, "a multimodal ladder");
    ASSERT_NE(d->url, nullptr);
    // The manual link has the same text as the main url, while no support url is given at all.
    EXPECT_STREQ(d->manual_url, d->url);
    EXPECT_EQ(d->support_url, nullptr);
    ASSERT_NE(d->features, nullptr);
    EXPECT_STREQ(d->features[0], "audio-effect");
    EXPECT_STREQ(d->features[1], "filter");
    // The features list ends in a null pointer after its two entries.
    EXPECT_EQ(d->features[2], nullptr);
}

TEST_F(PemrixClap, CreateMatchesTheWholeIdAndGivesIndependentInstances) {
    // Ids one character short or long, the empty id and an upper-case form all fail. Creation
    // compares the whole id, case included.
    for (const char* id : {"zorvik.pemri", "zorvik.pemrixx", "", "ZORVIK.PEMRIX"}) {
        ClapInstance bad(*lib_, id);
        EXPECT_FALSE(bad.ok()) << id;
    }
    const clap::PluginFactory* f = lib_->factory();
    // A null host with a null id gives no plug-in.
    EXPECT_EQ(f->create_plugin(f, nullptr, nullptr), nullptr);

    ClapInstance a(*lib_, "zorvik.pemrix"), b(*lib_, "zorvik.pemrix");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a.plugin(), b.plugin());
    EXPECT_STREQ(a.plugin()->desc->id, "zorvik.pemrix");
    // A mono layout on one leaves the other stereo.
    auto* configs = a.ext<clap::PluginAudioPortsConfig>(clap::kExtAudioPortsConfig);
    ASSERT_TRUE(configs->select(a.plugin(), 1));
    auto* ports = b.ext<clap::PluginAudioPorts>(clap::kExtAudioPorts);
    clap::AudioPortInfo info{};
    ASSERT_TRUE(ports->get(b.plugin(), 0, false, &info));
    // b's output port still reports two channels after a selected the mono layout.
    EXPECT_EQ(info.channel_count, 2u);
    ASSERT_TRUE(a.activate(44100.0, 64));
    ASSERT_TRUE(b.activate(96000.0, 64));
    Signal sa(1, 64, 1), sb(2, 64, 2);
    auto out_a = sa.zeros(), out_b = sb.zeros();
    a.process(sa.ptrs(), 1, out_a.ptrs(), 1, nullptr, 0, 64);
    b.process(sb.ptrs(), 2, out_b.ptrs(), 2, nullptr, 0, 64);
    // Each processes with its own layout.
    EXPECT_FALSE(out_a.same_bits(sa.zeros()));
    EXPECT_FALSE(out_b.same_bits(sb.zeros()));
}

// Exactly ten extension ids answer. Near misses and related ids that the plug-in does not offer
// return null, as does a null id.
TEST_F(PemrixClap, AnswersExactlyTheTenExtensions) {
    ClapInstance inst(*lib_, "zorvik.pemrix");
    ASSERT_TRUE(inst.ok());
    for (const char* id : {"clap.audio-ports", "clap.audio-ports-config", "clap.gui", "clap.latency", "clap.note-ports",
                           "clap.params", "clap.remote-controls.draft/2", "clap.render", "clap.state", "clap.tail"})
        EXPECT_NE(inst.ext<void>(id), nullptr) << id;
    for (const char* id : {"clap.voice-info", "clap.state-context", "clap.params.", "clap.remote-controls", "clap.gu"})
        EXPECT_EQ(inst.ext<void>(id), nullptr) << id;
    EXPECT_EQ(inst.plugin()->get_extension(inst.plugin(), nullptr), nullptr);

    const clap::Plugin* p = inst.plugin();
    EXPECT_EQ(inst.ext<clap::PluginLatency>(clap::kExtLatency)->get(p), 0u);
    // 0xffffffff is the endless tail that TailIsInfiniteInEveryState checks in every state.
    EXPECT_EQ(inst.ext<clap::PluginTail>(clap::kExtTail)->get(p), 0xffffffffu);
    EXPECT_EQ(inst.ext<clap::PluginRemoteControls>(clap::kExtRemoteControls)->count(p), 0u);
    auto* render = inst.ext<clap::PluginRender>(clap::kExtRender);
    EXPECT_FALSE(render->has_hard_realtime_requirement(p));
    // Offline rendering is accepted, and no hard real-time requirement is declared.
    EXPECT_TRUE(render->set(p, clap::kRenderOffline));
    auto* gui = inst.ext<clap::PluginGui>(clap::kExtGui);
    EXPECT_TRUE(gui->is_api_supported(p, "x11", false));
    // Only embedded x11 editors are offered. Floating x11 and cocoa are refused, and creating a
    // floating editor fails.
    EXPECT_FALSE(gui->is_api_supported(p, "x11", true));
    EXPECT_FALSE(gui->is_api_supported(p, "cocoa", false));
    EXPECT_FALSE(gui->create(p, "x11", true));

    auto* notes = inst.ext<clap::PluginNotePorts>(clap::kExtNotePorts);
    EXPECT_EQ(notes->count(p, true), 1u);
    EXPECT_EQ(notes->count(p, false), 0u);
    clap::NotePortInfo n{};
    ASSERT_TRUE(notes->get(p, 0, true, &n));
    EXPECT_STREQ(n.name, "Note Input");
    EXPECT_EQ(n.supported_dialects, clap::kNoteDialectClap | clap::kNoteDialectMidi);
    EXPECT_EQ(n.preferred_dialect, clap::kNoteDialectClap);
    // There is one note input port accepting both CLAP and MIDI dialects, preferring CLAP, and no
    // note output port.
    EXPECT_FALSE(notes->get(p, 0, false, &n));
}

TEST_F(PemrixClap, EightLayoutsAndTheirPorts) {
    struct Row {
        uint32_t channels;
        const char* name;
        const char* type;
    };
    // Expected layout per index: stereo, mono, then 3 to 8 channels. Layouts above two channels
    // have no named port type.
    const Row rows[] = {{2, "Stereo with sidechain", "stereo"},
                        {1, "Mono with sidechain", "mono"},
                        {3, "3 inputs, 3 outputs, with sidechain", ""},
                        {4, "4 inputs, 4 outputs, with sidechain", ""},
                        {5, "5 inputs, 5 outputs, with sidechain", ""},
                        {6, "6 inputs, 6 outputs, with sidechain", ""},
                        {7, "7 inputs, 7 outputs, with sidechain", ""},
                        {8, "8 inputs, 8 outputs, with sidechain", ""}};
    ClapInstance inst(*lib_, "zorvik.pemrix");
    const clap::Plugin* p = inst.plugin();
    auto* configs = inst.ext<clap::PluginAudioPortsConfig>(clap::kExtAudioPortsConfig);
    auto* ports = inst.ext<clap::PluginAudioPorts>(clap::kExtAudioPorts);
    ASSERT_EQ(configs->count(p), 8u);
    clap::AudioPortsConfig c{};
    // Index 8 is one past the last layout, so get and select refuse it, as they do index 1000.
    EXPECT_FALSE(configs->get(p, 8, &c));
    EXPECT_FALSE(configs->get(p, 1000, &c));
    EXPECT_FALSE(configs->select(p, 8));

    // Counts without a named type give the empty text ("unspecified"), never a null pointer.
    auto type_is = [](const char* got, const char* want) { return got && std::strcmp(got, want) == 0; };
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        ASSERT_TRUE(configs->get(p, i, &c));
        EXPECT_EQ(c.id, i);
        EXPECT_STREQ(c.name, r.name);
        // Every layout has a main input, a CV sidechain input and one main output.
        EXPECT_EQ(c.input_port_count, 2u);
        EXPECT_EQ(c.output_port_count, 1u);
        EXPECT_TRUE(c.has_main_input && c.has_main_output);
        EXPECT_EQ(c.main_input_channel_count, r.channels);
        EXPECT_EQ(c.main_output_channel_count, r.channels);
        EXPECT_TRUE(type_is(c.main_input_port_type, r.type));
        EXPECT_TRUE(type_is(c.main_output_port_type, r.type));

        ASSERT_TRUE(configs->select(p, i));
        ASSERT_EQ(ports->count(p, true), 2u);
        ASSERT_EQ(ports->count(p, false), 1u);
        clap::AudioPortInfo in{}, aux{}, out{};
        ASSERT_TRUE(ports->get(p, 0, true, &in));
        ASSERT_TRUE(ports->get(p, 1, true, &aux));
        ASSERT_TRUE(ports->get(p, 0, false, &out));
        EXPECT_FALSE(ports->get(p, 2, true, &in));
        EXPECT_FALSE(ports->get(p, 1, false, &out));
        EXPECT_STREQ(in.name, "Input");
        EXPECT_STREQ(out.name, "Output");
        EXPECT_STREQ(aux.name, "CV");
        EXPECT_TRUE(in.flags & clap::kAudioPortIsMain);
        EXPECT_TRUE(out.flags & clap::kAudioPortIsMain);
        EXPECT_FALSE(aux.flags & clap::kAudioPortIsMain);
        EXPECT_NE(in.id, aux.id);
        // All three ports take the selected layout's channel count and type, so the sidechain's
        // width follows the main buses.
        for (auto* port : {&in, &aux, &out}) {
            EXPECT_EQ(port->channel_count, r.channels);
            EXPECT_TRUE(type_is(port->port_type, r.type));
        }
    }
    // Another layout only while inactive.
    ASSERT_TRUE(configs->select(p, 0));
    ASSERT_TRUE(inst.activate(48000.0, 128));
    // Selecting a layout fails while active, and the port keeps the stereo of layout 0. After
    // deactivation the same selection succeeds.
    EXPECT_FALSE(configs->select(p, 1));
    clap::AudioPortInfo out{};
    ASSERT_TRUE(ports->get(p, 0, false, &out));
    EXPECT_EQ(out.channel_count, 2u);
    inst.deactivate();
    EXPECT_TRUE(configs->select(p, 1));
}

// Levels of the tail of each channel through the plug-in, relative to the input's.
void expect_gain(const Signal& in, const Signal& out, double gain, double tolerance, size_t tail) {
    // Compares, per channel, the RMS of the last tail samples of out with that of in, against the
    // expected gain.
    for (size_t c = 0; c < in.data.size(); ++c)
        EXPECT_NEAR(out.tail_rms(c, tail) / in.tail_rms(c, tail), gain, tolerance) << "channel " << c;
}

// With the mix at 0 the audio passes (through the oversampler alone, which
// keeps a 500 Hz tone's level) on every layout and every way of handing
// buffers over.
TEST_F(PemrixClap, DryMixPassesEveryLayout) {
    constexpr uint32_t kFrames = 300;        // longer than the activation's block size
    constexpr double kCycles = 1.0 / 96.0;   // 500 Hz at 48 kHz: the last 192 samples are two periods
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ClapInstance inst(*lib_, "zorvik.pemrix");
        ASSERT_TRUE(inst.ext<clap::PluginAudioPortsConfig>(clap::kExtAudioPortsConfig)->select(inst.plugin(), i));
        ASSERT_TRUE(inst.activate(48000.0, 128));
        // Channel count per layout index: 0 gives 2, 1 gives 1, and any other i gives i + 1 (index
        // 2 gives 3, index 7 gives 8), matching the rows in EightLayoutsAndTheirPorts.
        const uint32_t n = i == 0 ? 2 : i == 1 ? 1 : i + 1;
        const Signal in = Signal::sine(n, kFrames, kCycles);
        Signal aux(n, kFrames, 100 + i);
        auto out = in.zeros();
        // src is the copy handed to the plug-in, so in stays untouched as the reference for
        // expect_gain.
        Signal src = in;
        EventList dry;
        dry.add_param_value(framework::param_hash("mix"), 0.0);
        // The mix glides to 0 over 10 ms.
        EXPECT_EQ(inst.process(src.ptrs(), n, out.ptrs(), n, aux.ptrs(), n, kFrames, &dry), clap::kProcessContinue);
        // A second 300-frame block without events. Together the two blocks give 600 frames, past
        // the 480 that a 10 ms glide lasts at 48 kHz, so the mix has reached 0 before any level is
        // measured.
        inst.process(src.ptrs(), n, out.ptrs(), n, aux.ptrs(), n, kFrames);
        // Separate buffers with a sidechain, then without the sidechain port, then a port without buffers.
        out = in.zeros();
        inst.process(src.ptrs(), n, out.ptrs(), n, aux.ptrs(), n, kFrames);
        expect_gain(in, out, 1.0, 0.002, 192);
        out = in.zeros();
        inst.process(src.ptrs(), n, out.ptrs(), n, nullptr, 0, kFrames, nullptr, false);
        expect_gain(in, out, 1.0, 0.002, 192);
        out = in.zeros();
        // The sidechain port is declared with n channels but given no buffers.
        inst.process(src.ptrs(), n, out.ptrs(), n, nullptr, n, kFrames);
        expect_gain(in, out, 1.0, 0.002, 192);
        // In place.
        Signal io = in;
        inst.process(io.ptrs(), n, io.ptrs(), n, aux.ptrs(), n, kFrames);
        expect_gain(in, io, 1.0, 0.002, 192);
        // A block of no samples.
        EXPECT_EQ(inst.process(io.ptrs(), n, io.ptrs(), n, aux.ptrs(), n, 0), clap::kProcessContinue);
    }
}

// The default setting is a four-pole low-pass at 1 kHz without resonance:
// |H| = (1 + (f / 1000)^2)^-2, 0.980 at 100 Hz and -72 dB at 8 kHz.
TEST_F(PemrixClap, DefaultSettingFiltersTheAudio) {
    ClapInstance inst(*lib_, "zorvik.pemrix");
    // Blocks of 4800 frames, 100 ms at 48 kHz. The level is taken over the last 960 samples, so
    // the filter has settled first.
    ASSERT_TRUE(inst.activate(48000.0, 1024));
    // 1/480 cycles per sample at 48 kHz is 100 Hz, expected at 0.980. 1/6 is 8 kHz, about 0.00025
    // at -72 dB, so it is checked against zero within 0.001.
    for (auto [cycles, gain, tolerance] : {std::tuple{1.0 / 480.0, 0.980, 0.005}, {1.0 / 6.0, 0.0, 0.001}}) {
        const Signal in = Signal::sine(2, 4800, cycles);
        Signal src = in;
        auto out = in.zeros();
        inst.process(src.ptrs(), 2, out.ptrs(), 2, nullptr, 0, 4800);
        expect_gain(in, out, gain, tolerance, 960);
    }
}

// After activation the audio path allocates nothing, whatever the settings.
TEST_F(PemrixClap, NoAllocationWhileProcessing) {
    ClapInstance inst(*lib_, "zorvik.pemrix");
    ASSERT_TRUE(inst.activate(48000.0, 256));
    Signal in(2, 256, 3), aux(2, 256, 4), out = in.zeros();
    in.ptrs();
    aux.ptrs();
    out.ptrs();
    // The vector is sized once and never grows, so no list is moved after being filled.
    std::vector<EventList> settings(28);  // built in place: a list points into itself
    // Since 7 and 4 share no factor, i % 7 and i % 4 over 28 indices cover every pairing of the
    // two seven-step modes with the four oversampling steps. Cutoff runs from 100 to 8200, and
    // resonance cycles from 0 to 1 in ninths.
    for (int i = 0; i < 28; ++i) {
        EventList& ev = settings[size_t(i)];
        ev.add_param_value(framework::param_hash("di"), i % 7);
        ev.add_param_value(framework::param_hash("moty"), (i / 4) % 7);
        ev.add_param_value(framework::param_hash("xsmpl"), i % 4);
        ev.add_param_value(framework::param_hash("ch"), i % 5);
        ev.add_param_value(framework::param_hash("fr"), 100.0 + 300.0 * i);
        ev.add_param_value(framework::param_hash("frcv"), 2.0);
        ev.add_param_value(framework::param_hash("re"), (i % 10) / 9.0);
    }
    {
        alloc_watch::Watch w;
        for (const EventList& ev : settings)
            inst.process(in.table.data(), 2, out.table.data(), 2, aux.table.data(), 2, 256, &ev);
    }
    // A nonzero count means some setting change reached operator new during processing.
    EXPECT_EQ(alloc_watch::allocations.load(), 0);
}

// At full resonance the filter sounds on for as long as it runs, so the tail
// is endless (UINT32_MAX) before activation, after it, at any setting, after a
// restored state and after deactivation.
TEST_F(PemrixClap, TailIsInfiniteInEveryState) {
    constexpr uint32_t kEndless = 0xffffffff;
    ClapInstance inst(*lib_, "zorvik.pemrix");
    // The state is saved before activation, so it can be restored later into a running instance.
    auto state = inst.save_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(inst.tail(), kEndless);
    ASSERT_TRUE(inst.activate(44100.0, 256));
    EXPECT_EQ(inst.tail(), kEndless);
    Signal in(2, 256, 11);
    auto out = in.zeros();
    // Resonance, cutoff (0..1 in CLAP units) and oversampling (in steps).
    const std::tuple<double, double, double> settings[] = {{1.0, 0.5, 3.0}, {0.0, 0.0, 0.0}, {0.95, 1.0, 1.0}};
    for (auto [resonance, cutoff, oversampling] : settings) {
        EventList ev;
        ev.add_param_value(framework::param_hash("re"), resonance);
        ev.add_param_value(framework::param_hash("fr"), cutoff);
        ev.add_param_value(framework::param_hash("xsmpl"), oversampling);
        inst.process(in.ptrs(), 2, out.ptrs(), 2, nullptr, 0, 256, &ev);
        EXPECT_EQ(inst.tail(), kEndless) << resonance << " " << cutoff << " " << oversampling;
    }
    // Restoring the earlier state while active must not shorten the tail.
    ASSERT_TRUE(inst.load_state(*state));
    EXPECT_EQ(inst.tail(), kEndless);
    inst.deactivate();
    EXPECT_EQ(inst.tail(), kEndless);
}

// A host that stops calling a plug-in once its input has been silent for the
// reported tail, after a burst of noise: at full resonance the filter still
// self-oscillates at its cutoff (1 kHz) at the end of what that host runs,
// and without resonance the output falls to exact zeros there. An endless
// tail is followed for three seconds.
TEST_F(PemrixClap, AHostFollowingTheTailHearsTheSelfOscillation) {
    constexpr double kRate = 48000.0;
    constexpr uint32_t kBlock = 480;
    // An endless tail is followed for 3 s, 144000 samples.
    constexpr uint64_t kEndlessFollowed = 3 * 48000;
    constexpr size_t kLast = 24000;  // the last half second the host runs
    for (double resonance : {1.0, 0.0}) {
        SCOPED_TRACE(resonance);
        ClapInstance inst(*lib_, "zorvik.pemrix");
        ASSERT_TRUE(inst.activate(kRate, kBlock));
        EventList ev;
        ev.add_param_value(framework::param_hash("re"), resonance);
        Signal block(2, kBlock, 0);
        auto out = block.zeros();
        // 100 ms of noise in [-0.5, 0.5).
        uint32_t x = 12345;
        // Ten 480-sample blocks make 100 ms of noise. The resonance event rides only on the first
        // block.
        for (int b = 0; b < 10; ++b) {
            for (auto& ch : block.data)
                for (float& v : ch) {
                    x = x * 1664525u + 1013904223u;
                    // The top 24 bits of the 32-bit state, divided by 2^24, lie in [0, 1).
                    // Subtracting 0.5 gives [-0.5, 0.5).
                    v = float(x >> 8) / 16777216.0f - 0.5f;
                }
            inst.process(block.ptrs(), 2, out.ptrs(), 2, nullptr, 0, kBlock, b == 0 ? &ev : nullptr);
        }

        const std::optional<uint32_t> tail = inst.tail();
        ASSERT_TRUE(tail);
        // The host follows the reported tail. An infinite one is capped at three seconds, so a
        // finite tail is followed only that many samples.
        const uint64_t followed = ClapInstance::tail_is_infinite(*tail) ? kEndlessFollowed : *tail;
        const Signal silence = block.zeros();
        std::vector<float> heard;  // the left channel after the input stopped
        for (uint64_t done = 0; done < followed; done += kBlock) {
            // The last block is shortened to what remains. A tail of 1000 would give blocks of
            // 480, 480 and 40.
            const auto n = uint32_t(std::min<uint64_t>(kBlock, followed - done));
            Signal src = silence;
            inst.process(src.ptrs(), 2, out.ptrs(), 2, nullptr, 0, n);
            heard.insert(heard.end(), out.data[0].begin(), out.data[0].begin() + n);
        }
        // A host following a tail shorter than 24000 samples stops before the measured window, and
        // the test fails here.
        ASSERT_GE(heard.size(), kLast) << "the host stops after " << heard.size() << " samples";
        const std::span<const float> last(heard.end() - kLast, heard.end());
        if (resonance == 1.0) {
            double sum = 0.0;
            int crossings = 0;
            for (size_t i = 0; i < last.size(); ++i) {
                sum += double(last[i]) * last[i];
                // Counts each change of sign between neighbouring samples.
                if (i > 0 && (last[i - 1] < 0.0f) != (last[i] < 0.0f)) ++crossings;
            }
            // An RMS above 0.05 over the last half second shows the oscillation has not died out.
            EXPECT_GT(std::sqrt(sum / double(kLast)), 0.05);
            // Two crossings per period over half a second: the frequency in hertz.
            EXPECT_NEAR(crossings, 1000, 100);
        } else {
            // Without resonance, a host following the tail must hear exact zeros at the end, not
            // merely small values.
            EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](float v) { return v == 0.0f; }));
        }
    }
}

TEST_F(PemrixClap, ActivationRefusesBadSampleRates) {
    ClapInstance inst(*lib_, "zorvik.pemrix");
    // 1e-300 is zero in single precision, where the engine runs; 1e-40 has no finite period there.
    for (double rate : {0.0, -48000.0, double(std::nan("")), double(INFINITY), 1e300, 1e-300, 1e-40})
        EXPECT_FALSE(inst.activate(rate, 64)) << rate;
    // After every refusal the instance still activates at a valid rate.
    EXPECT_TRUE(inst.activate(44100.0, 64));
}

TEST_F(PemrixClap, StateIsLengthPrefixedJsonAndRoundTrips) {
    ClapInstance a(*lib_, "zorvik.pemrix");
    auto bytes = a.save_state();
    ASSERT_TRUE(bytes && bytes->size() >= 8);
    uint64_t length = 0;
    // The first eight bytes are read little-endian: byte i is shifted by 8 * i, so {42, 0, 0, 0,
    // 0, 0, 0, 0} gives 42. The value must equal the size of the JSON that follows.
    for (int i = 0; i < 8; ++i) length |= uint64_t((*bytes)[size_t(i)]) << (8 * i);
    ASSERT_EQ(length, bytes->size() - 8);
    const std::string doc(bytes->begin() + 8, bytes->end());
    // rfind at position 0 returning 0 is a starts-with test.
    EXPECT_EQ(doc.rfind("{\"version\":\"1.0.1\",\"params\":{", 0), 0u) << doc;
    EXPECT_TRUE(doc.ends_with("},\"fields\":{}}")) << doc;

    ClapInstance b(*lib_, "zorvik.pemrix");
    EXPECT_TRUE(b.load_state(*bytes));
    ASSERT_TRUE(b.activate(48000.0, 64));
    EXPECT_TRUE(b.load_state(*bytes));  // while active as well
    // One byte per read still restores.
    ByteReader slow(*bytes, 1);
    EXPECT_TRUE(b.ext<clap::PluginState>(clap::kExtState)->load(b.plugin(), &slow.stream));
}

TEST_F(PemrixClap, BadStatesAreRefused) {
    ClapInstance inst(*lib_, "zorvik.pemrix");
    const clap::Plugin* p = inst.plugin();
    auto* state = inst.ext<clap::PluginState>(clap::kExtState);
    const std::string good = R"({"params":{},"fields":{}})";
    // clap_framed puts the given declared length in front of the text. The minimal document has an
    // empty params and fields.
    EXPECT_TRUE(inst.load_state(clap_framed(good, good.size())));

    std::string padded = good + std::string(100 - good.size(), ' ');
    // Trailing spaces up to the declared 100 bytes are accepted.
    EXPECT_TRUE(inst.load_state(clap_framed(padded, 100)));
    EXPECT_FALSE(inst.load_state(clap_framed(padded.substr(0, 99), 100)));  // declares 100, supplies 99
    EXPECT_FALSE(inst.load_state({1, 0, 0}));                             // short header
    EXPECT_FALSE(inst.load_state(clap_framed(R"({"params":{}})", 13)));       // no "fields"
    // A duplicated params key is refused, not merged.
    EXPECT_FALSE(inst.load_state(clap_framed(R"({"params":{},"params":{},"fields":{}})", 38)));
    EXPECT_FALSE(inst.load_state(clap_framed("not json", 8)));
    // A null stream is refused for both load and save.
    EXPECT_FALSE(state->load(p, nullptr));
    EXPECT_FALSE(state->save(p, nullptr));

    // A declared length above 16 MiB is refused after the header alone.
    for (uint64_t declared : {(uint64_t(16) << 20) + 1, uint64_t(1) << 40, ~uint64_t(0)}) {
        ByteReader r(clap_framed(good, declared));
        EXPECT_FALSE(state->load(p, &r.stream));
        // The reader's position stays at 8, so only the header was consumed before refusing.
        EXPECT_EQ(r.pos, 8u);
    }
}

}  // namespace
