// Parameter smoothing of the plug-in: the ramp of each parameter, and the
// smoothers landing on their values when an instance is activated or a state is
// restored, driven through the wrappers' shared instance as a host drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/params/params.h"
#include "instance.h"
#include "params.h"

namespace pemrix {
namespace {

constexpr float kRate = 48000.0f;

// Samples of each parameter's ramp at 48 kHz: round(48000 * t / 1000) for its
// smoothing time t (10 ms, 2 ms for Cutoff Mod and Resonance Mod), 0 for the
// enumerations and the boolean, which jump.
struct Ramp {
    const char* id;
    int32_t steps;
};
constexpr Ramp kRamps[] = {
    {"fr", 480},   {"re", 480},   {"ki", 480},   {"dr", 480},   {"ga", 480},     {"frcv", 96},  {"recv", 96},
    {"kicv", 480}, {"drcv", 480}, {"gacv", 480}, {"mix", 480},  {"ch", 0},       {"di", 0},     {"xsmpl", 0},
    {"moty", 0},   {"moam", 480}, {"mofr", 480}, {"mofrsy", 480}, {"moatk", 480}, {"morel", 480}, {"safety", 0},
};

framework::Smoother& smoother_of(framework::Param* p) { return dynamic_cast<framework::ParamBase&>(*p).smoothed; }

// A normalised value away from every default (stepped parameters land on a step).
constexpr float kChanged = 0.8f;

TEST(Smoothing, EachParameterRampsOverItsOwnTime) {
    PlugParams params;
    const auto map = params.param_map();
    ASSERT_EQ(map.size(), std::size(kRamps));
    for (size_t i = 0; i < map.size(); ++i) {
        SCOPED_TRACE(map[i].id);
        ASSERT_EQ(map[i].id, kRamps[i].id);
        framework::Param* p = map[i].param;
        auto& s = smoother_of(p);
        p->smoother_retarget(kRate, true);
        ASSERT_TRUE(p->set_normalized(kChanged));
        p->smoother_retarget(kRate, false);
        EXPECT_EQ(s.steps_left(), kRamps[i].steps);
        EXPECT_EQ(s.target(), p->plain());
        if (kRamps[i].steps == 0) {
            EXPECT_EQ(s.current(), p->plain());
        }
    }

    // Cutoff moves in equal ratios: half way from 1000 Hz to 4000 Hz is 2000 Hz
    // (equal increments would give 2500 Hz).
    // Resonance moves in equal increments: half way from 0 to 1 is 0.5.
    PlugParams fresh;
    fresh.cutoff.smoother_retarget(kRate, true);
    fresh.resonance.smoother_retarget(kRate, true);
    fresh.cutoff.set_plain(4000.0f);
    fresh.resonance.set_plain(1.0f);
    fresh.cutoff.smoother_retarget(kRate, false);
    fresh.resonance.smoother_retarget(kRate, false);
    EXPECT_NEAR(fresh.cutoff.smoothed.next_step(240), 2000.0f, 0.05f);
    EXPECT_NEAR(fresh.resonance.smoothed.next_step(240), 0.5f, 1e-6f);
}

class SmoothingInstance : public ::testing::Test {
protected:
    // Every smoother sits on its parameter's value, with no ramp left.
    static void expect_landed(const framework::Instance& inst) {
        for (const auto& hp : inst.params()) {
            const auto& s = smoother_of(hp.param);
            EXPECT_EQ(s.current(), hp.param->plain()) << hp.id;
            EXPECT_FALSE(s.is_smoothing()) << hp.id;
        }
    }
    static void change_all(framework::Instance& inst, float normalized) {
        for (const auto& hp : inst.params()) ASSERT_TRUE(hp.param->set_normalized(normalized)) << hp.id;
    }
    static void run_block(framework::Instance& inst) {
        std::vector<float> left(32, 0.25f), right(32, -0.25f);
        float* io[] = {left.data(), right.data()};
        framework::HostBlock block{io, 2, io, 2, nullptr, 0, 32};
        inst.process(block, framework::Transport{});
    }
};

TEST_F(SmoothingInstance, ActivationLandsEverySmootherOnItsValue) {
    framework::Instance inst;
    change_all(inst, kChanged);
    ASSERT_TRUE(inst.activate(kRate, 1, 128));
    expect_landed(inst);
}

TEST_F(SmoothingInstance, RestoreLandsEverySmootherOnTheRestoredValue) {
    framework::Instance source;
    change_all(source, 0.3f);
    const auto document = source.save_state();
    ASSERT_TRUE(document);

    framework::Instance inst;
    ASSERT_TRUE(inst.activate(kRate, 1, 128));
    change_all(inst, kChanged);
    run_block(inst);  // ramps towards the changed values are under way
    size_t ramping = 0;
    for (const auto& hp : inst.params()) ramping += smoother_of(hp.param).is_smoothing() ? 1 : 0;
    EXPECT_EQ(ramping, 16u);  // every parameter but the four enumerations and the boolean

    ASSERT_TRUE(inst.load_state(*document));
    for (size_t i = 0; i < inst.params().size(); ++i)
        EXPECT_EQ(inst.params()[i].param->plain(), source.params()[i].param->plain()) << inst.params()[i].id;
    expect_landed(inst);
}

}  // namespace
}  // namespace pemrix
