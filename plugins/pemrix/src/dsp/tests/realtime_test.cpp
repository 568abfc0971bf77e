// The blocks of the audio path allocate only when they are built.
#include <gtest/gtest.h>

#include <memory>

#include "alloc_watch.h"
#include "dsp/limiter.h"
#include "dsp/modulator.h"
#include "dsp/xsample.h"


namespace {

using namespace pemrix::dsp;
using zorvik_dsp::BlockBuffer;

// Only cutoff and resonance are filled in; aggregate initialisation sets the other six floats to
// zero.
struct Record {
    float a[8];
};

TEST(Realtime, OversamplerModulatorAndPostStageDoNotAllocate) {
    Xsampler xs(2);
    auto mod = std::make_unique<Modulator<Record>>();
    BlockBuffer<float> block(128, 2), side(128, 1);
    DcBlocker dc[2];
    Limiter lim[2];
    const DcCoeffs k = DcCoeffs::for_rate(48000.0f);
    const float lk = Limiter::calculate_coeff(48000.0f);
    for (size_t c = 0; c < 2; ++c)
        for (float& x : block.as_mut().get_channel_mut(c)) x = 3.0f;
    for (float& x : side.as_mut().get_channel_mut(0)) x = 0.5f;

    // The watch starts after every buffer, state and coefficient is built, so only allocations
    // made while the audio path runs are counted.
    alloc_watch::Watch watch;
    // Four qualities times seven modulator kinds gives 28 configurations, each reconfigured while
    // the watch is running.
    for (int qi = 0; qi < 4; ++qi) {
        for (int kind = 0; kind < 7; ++kind) {
            const auto q = pemrix::ParamQuality(qi);
            const auto src = ModulatorSource::configure(pemrix::ParamModulator(kind), 5.0f, 10.0f, 100.0f, 48000.0f, xsample::factor(q));
            mod->set_modulator(src, {1000.0f, 0.5f, 1.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 6.0f, 6.0f, 1.0f}, 1.0f);
            // Each configuration starts from the same clock value; advance_clock(512) at the end
            // then moves it on.
            mod->override_clock(-4096);
            xs.process(q, block.as_mut(), side.as_ref(), [&](zorvik_dsp::BlockBufferMut<float> os, auto sc) {
                mod->run(os, sc, [](const ModTargets& t) { return Record{{t.cutoff, t.resonance}}; });
            });
            for (size_t c = 0; c < 2; ++c)
                run_channel_post(block.as_mut().get_channel_mut(c), dc[c], lim[c], k, lk, pemrix::ParamDistortion::Fuzz, true);
            mod->advance_clock(512);
        }
    }
    // Zero over all 28 runs of set_modulator, process, run and run_channel_post.
    EXPECT_EQ(alloc_watch::allocations.load(), 0);
}

}  // namespace
