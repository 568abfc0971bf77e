// The audio path of both wrappers allocates nothing: every operator new made
// while a block runs is counted.
#include <gtest/gtest.h>

#include "alloc_watch.h"
#include "clap_host.h"
#include "fake_plugin.h"
#include "framework/param.h"
#include "signal.h"
#include "vst3_host.h"

// The fake plug-in's CLAP entry and its VST3 factory and module hooks, linked into this test; the
// libraries below wrap these symbols.
extern "C" const framework::clap::PluginEntry clap_entry;
extern "C" framework::vst3::IPluginFactory* GetPluginFactory();
extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();

namespace {

using namespace testhost;
using framework::param_hash;

// Each wrapper runs four pairs of blocks inside an allocation watch: one with a sidechain and
// events, then one with neither. Both paths through the wrapper are therefore counted. Events,
// signals and pointer tables are all built before the watch opens.
TEST(AudioPath, NoAllocationWhileProcessing) {
    // The probe collects from every fake instance, as the ops list in AreIndependent shows.
    // Clearing it at the start and at the end keeps counts from passing between tests.
    fake::probe().clear();
    Signal in(2, 512, 1), aux(2, 512, 2);
    auto out = in.zeros();
    {
        ClapLibrary lib(&clap_entry);
        ClapInstance inst(lib, "test.fake");
        ASSERT_TRUE(inst.activate(48000.0, 128));
        EventList ev;
        ev.add_param_value(param_hash("gain"), 0.4);
        ev.add_param_mod(param_hash("steps"), 1.0);
        ev.pushed();
        fake::probe().context.reset();
        // Calling ptrs() here, outside the watch, keeps whatever it does to fill each Signal's
        // table out of the counted region. The loop then hands over table.data() directly.
        in.ptrs();
        out.ptrs();
        aux.ptrs();
        {
            alloc_watch::Watch w;
            for (int i = 0; i < 4; ++i) {
                inst.process(in.table.data(), 2, out.table.data(), 2, aux.table.data(), 2, 512, &ev);
                inst.process(in.table.data(), 2, out.table.data(), 2, nullptr, 0, 512, nullptr, false);
            }
        }
        // Read once the watch has closed. Any operator new made during the eight calls leaves this
        // above zero.
        EXPECT_EQ(alloc_watch::allocations.load(), 0) << "CLAP";
    }
    {
        Vst3Library lib(&GetPluginFactory, &ModuleEntry, &ModuleExit);
        Vst3Instance inst(lib);
        ASSERT_TRUE(inst.activate(48000.0, 128));
        ParameterChanges changes;
        // Only a gain change reaches the VST3 blocks, while the CLAP blocks also carried a
        // modulation of steps.
        changes.add(param_hash("gain"), 0.4);
        {
            alloc_watch::Watch w;
            for (int i = 0; i < 4; ++i) {
                inst.process(in.table.data(), 2, out.table.data(), 2, aux.table.data(), 2, 512, &changes);
                inst.process(in.table.data(), 2, out.table.data(), 2, nullptr, 0, 512, nullptr, false);
            }
        }
        EXPECT_EQ(alloc_watch::allocations.load(), 0) << "VST3";
    }
    fake::probe().clear();
}

// A host may announce the largest block its format can express. The wrappers'
// scratch stays the same size (an allocation above 1 MiB is refused here), and
// a block longer than the scratch still runs whole, in pieces.
TEST(AudioPath, MemoryDoesNotGrowWithTheHostsLargestBlock) {
    constexpr uint32_t kLong = 10'000;
    const Signal in = Signal::sine(2, kLong, 0.01);
    // Runs one 10000-frame block in place through the given wrapper. Every output sample must
    // equal exactly twice its input sample.
    auto check_long_block = [&](auto&& process, const char* host) {
        Signal io = in;
        process(io);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < kLong; ++i) ASSERT_EQ(io.data[c][i], 2.0f * in.data[c][i]) << host << " " << i;
        // If the plug-in never saw a block as long as the host's, the wrapper split the 10000
        // frames into pieces of its own scratch size.
        EXPECT_LT(fake::probe().longest_block.load(), kLong) << host;
    };
    // The largest block the host announces here is about two to four billion frames. Scratch sized
    // from that count would pass 1 MiB at once, so this limit shows that activation sizes its
    // buffers independently of the announced maximum.
    alloc_watch::refuse_above = size_t(1) << 20;
    for (uint32_t max : {uint32_t(INT32_MAX), UINT32_MAX}) {
        fake::probe().clear();
        ClapLibrary lib(&clap_entry);
        ClapInstance inst(lib, "test.fake");
        {
            alloc_watch::Watch w;
            bool ok = false;
            // A refused allocation must not escape activation as an exception, and activation must
            // still succeed.
            EXPECT_NO_THROW(ok = inst.activate(48000.0, max)) << "CLAP " << max;
            EXPECT_TRUE(ok);
        }
        check_long_block([&](Signal& io) { inst.process(io.ptrs(), 2, io.ptrs(), 2, nullptr, 0, kLong); }, "CLAP");
    }
    {
        fake::probe().clear();
        Vst3Library lib(&GetPluginFactory, &ModuleEntry, &ModuleExit);
        Vst3Instance inst(lib);
        {
            alloc_watch::Watch w;
            bool ok = false;
            EXPECT_NO_THROW(ok = inst.activate(48000.0, INT32_MAX)) << "VST3";
            EXPECT_TRUE(ok);
        }
        check_long_block([&](Signal& io) { inst.process(io.ptrs(), 2, io.ptrs(), 2, nullptr, 0, kLong); }, "VST3");
    }
    // Lifts the limit again, so later tests in the same process may allocate freely.
    alloc_watch::refuse_above = SIZE_MAX;
    fake::probe().clear();
}

// Hosts send calls without samples to deliver parameter changes; the plug-in
// runs them too (the changes apply, an open editor gets its capture).
TEST(AudioPath, CallsWithoutSamplesReachThePlugIn) {
    fake::probe().clear();
    Signal io(2, 64, 1);
    {
        ClapLibrary lib(&clap_entry);
        ClapInstance inst(lib, "test.fake");
        ASSERT_TRUE(inst.activate(48000.0, 64));
        EventList ev;
        ev.add_param_value(param_hash("gain"), 0.4);
        EXPECT_EQ(inst.process(nullptr, 0, nullptr, 0, nullptr, 0, 0, &ev), clap::kProcessContinue);
        EXPECT_EQ(fake::probe().process_calls.load(), 1) << "CLAP, no buffers";
        EXPECT_NEAR(fake::probe().gain_seen.load(), 4.0f, 1e-5f);  // 0.4 of 0..10
        inst.process(io.ptrs(), 2, io.ptrs(), 2, nullptr, 0, 0);
        EXPECT_EQ(fake::probe().process_calls.load(), 2) << "CLAP, buffers";
    }
    fake::probe().clear();
    {
        Vst3Library lib(&GetPluginFactory, &ModuleEntry, &ModuleExit);
        Vst3Instance inst(lib);
        ASSERT_TRUE(inst.activate(48000.0, 64));
        ParameterChanges changes;
        changes.add(param_hash("gain"), 0.4);
        EXPECT_EQ(inst.process(nullptr, 0, nullptr, 0, nullptr, 0, 0, &changes), framework::vst3::kResultOk);
        EXPECT_EQ(fake::probe().process_calls.load(), 1) << "VST3, no buffers";
        EXPECT_NEAR(fake::probe().gain_seen.load(), 4.0f, 1e-5f);
        inst.process(io.ptrs(), 2, io.ptrs(), 2, nullptr, 0, 0);
        EXPECT_EQ(fake::probe().process_calls.load(), 2) << "VST3, buffers";
    }
    fake::probe().clear();
}

// Two VST3 instances from one library share no parameter values and no bus layout.
TEST(Instances, AreIndependent) {
    fake::probe().clear();
    Vst3Library lib(&GetPluginFactory, &ModuleEntry, &ModuleExit);
    Vst3Instance a(lib), b(lib);
    ASSERT_TRUE(a.ok() && b.ok());
    a.controller->setParamNormalized(param_hash("steps"), 1.0);
    // b still reports 0.5 after a moved steps to 1.0.
    EXPECT_EQ(b.controller->getParamNormalized(param_hash("steps")), 0.5);
    framework::vst3::SpeakerArrangement mono = framework::vst3::kSpeakerMono;
    ASSERT_EQ(a.processor->setBusArrangements(&mono, 1, &mono, 1), framework::vst3::kResultOk);
    framework::vst3::BusInfo bus{};
    b.component->getBusInfo(framework::vst3::kAudio, framework::vst3::kOutput, 0, bus);
    // a was set to mono, yet b's output bus keeps two channels.
    EXPECT_EQ(bus.channel_count, 2);
    ASSERT_TRUE(a.activate(48000.0, 64));
    ASSERT_TRUE(b.activate(44100.0, 64));
    // The ops trace each instance's own activation: a initializes at 48000 with 1 channel, b at
    // 44100 with 2. Each is followed by a reset.
    EXPECT_EQ(fake::probe().take_ops(),
              (std::vector<std::string>{"initialize 48000 1", "reset", "initialize 44100 2", "reset"}));
    fake::probe().clear();
}

}  // namespace
