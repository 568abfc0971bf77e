// The audio path of both wrappers allocates nothing: every operator new made
// while a block runs is counted.
#include <gtest/gtest.h>

#include "alloc_watch.h"
#include "clap_host.h"
#include "fake_plugin.h"
#include "framework/param.h"
#include "signal.h"
#include "vst3_host.h"

extern "C" const framework::clap::PluginEntry clap_entry;
extern "C" framework::vst3::IPluginFactory* GetPluginFactory();
extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();

namespace {

using namespace testhost;
using framework::param_hash;

TEST(AudioPath, NoAllocationWhileProcessing) {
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
        EXPECT_EQ(alloc_watch::allocations.load(), 0) << "CLAP";
    }
    {
        Vst3Library lib(&GetPluginFactory, &ModuleEntry, &ModuleExit);
        Vst3Instance inst(lib);
        ASSERT_TRUE(inst.activate(48000.0, 128));
        ParameterChanges changes;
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

TEST(Instances, AreIndependent) {
    fake::probe().clear();
    Vst3Library lib(&GetPluginFactory, &ModuleEntry, &ModuleExit);
    Vst3Instance a(lib), b(lib);
    ASSERT_TRUE(a.ok() && b.ok());
    a.controller->setParamNormalized(param_hash("steps"), 1.0);
    EXPECT_EQ(b.controller->getParamNormalized(param_hash("steps")), 0.5);
    framework::vst3::SpeakerArrangement mono = framework::vst3::kSpeakerMono;
    ASSERT_EQ(a.processor->setBusArrangements(&mono, 1, &mono, 1), framework::vst3::kResultOk);
    framework::vst3::BusInfo bus{};
    b.component->getBusInfo(framework::vst3::kAudio, framework::vst3::kOutput, 0, bus);
    EXPECT_EQ(bus.channel_count, 2);
    ASSERT_TRUE(a.activate(48000.0, 64));
    ASSERT_TRUE(b.activate(44100.0, 64));
    EXPECT_EQ(fake::probe().take_ops(),
              (std::vector<std::string>{"initialize 48000 1", "reset", "initialize 44100 2", "reset"}));
    fake::probe().clear();
}

}  // namespace
