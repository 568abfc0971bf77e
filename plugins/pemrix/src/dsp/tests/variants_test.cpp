// Every instruction-set variant computes the same samples: the oversampler,
// the modulator with its record cache, and the post stage, compiled into each
// variant of a dispatched body.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <random>
#include <vector>

#include "dsp/limiter.h"
#include "dsp/modulator.h"
#include "dsp/xsample.h"
#include "zorvik_simd/dispatch.h"

namespace {

using namespace pemrix::dsp;
using zorvik_dsp::BlockBuffer;
using zorvik_dsp::BlockBufferMut;

// Every factor and modulator kind, three channels (a pair and one alone) and
// the sidechain, loud noise in sub-blocks of several lengths; returns every
// value the voice and the host see.
std::vector<float> run_noise(bool dispatched) {
    // Three channels make process() run channels 0 and 1 as a pair and channel 2 alone.
    Xsampler xs(3);
    auto mod = std::make_unique<Modulator<ModTargets>>();
    BlockBuffer<float> block(128, 3);
    BlockBuffer<float> side(128, 1);
    DcBlocker dc[3];
    Limiter lim[3];
    const DcCoeffs k = DcCoeffs::for_rate(44100.0f);
    const float lk = Limiter::calculate_coeff(44100.0f);
    // The fixed seed and a fresh oversampler, modulator and filters on each call give the
    // reference and every dispatched run the same input, starting from zero state.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.5f, 1.5f);
    std::vector<float> seen;
    for (int qi = 0; qi < 4; ++qi) {
        for (int kind = 0; kind < 7; ++kind) {
            const auto q = pemrix::ParamQuality(qi);
            // The full 128-sample block, then an odd length and a very short one; main views only
            // the first n samples.
            for (size_t n : {size_t(128), size_t(37), size_t(2)}) {
                auto main = block.as_mut().range_samples(n);
                for (size_t c = 0; c < 3; ++c)
                    for (float& x : main.get_channel_mut(c)) x = dist(rng);
                for (float& x : side.as_mut().get_channel_mut(0)) x = dist(rng);
                const auto src = ModulatorSource::configure(pemrix::ParamModulator(kind), 310.0f, 1.0f, 5.0f, 44100.0f, xsample::factor(q));
                mod->set_modulator(src, {800.0f, 0.9f, 2.0f, 1.0f, 0.5f}, {2.0f, 0.2f, 6.0f, -3.0f, 0.3f}, 1.5f);
                // The body captures by reference, so the same code runs either directly or inside
                // dispatch(), and both append to seen in the same order.
                auto body = [&] {
                    xs.process(q, main, side.as_ref().range_samples(n), [&](BlockBufferMut<float> os, auto sc) {
                        mod->run(os, sc, [](const ModTargets& t) { return t; });
                        const auto records = mod->query_records();
                        for (size_t c = 0; c < os.channels(); ++c) {
                            auto ch = os.get_channel_mut(c);
                            for (size_t i = 0; i < ch.size(); ++i) {
                                // Each oversampled sample is recorded before it is shaped, so the
                                // upsampler's output is compared as well as the final result.
                                seen.push_back(ch[i]);
                                // records is indexed by i, the oversampled sample's position, so
                                // each sample takes the drive and gain of its own position.
                                const float x = ch[i] * records[i].drive;
                                ch[i] = x / (std::fabs(x) + 1.0f) * records[i].gain;  // in the voice's place
                            }
                        }
                        // sc is dereferenced without a check; a sidechain view is always passed
                        // here.
                        for (float x : sc->get_channel(0)) seen.push_back(x);
                    });
                    for (size_t c = 0; c < 3; ++c) run_channel_post(main.get_channel_mut(c), dc[c], lim[c], k, lk, pemrix::ParamDistortion::Fuzz, true);
                };
                if (dispatched) {
                    zorvik_simd::dispatch::dispatch(body);
                } else {
                    body();
                }
                // The control values are read after the body has run, so they reflect the whole
                // sub-block.
                seen.insert(seen.end(), mod->query_cv().begin(), mod->query_cv().end());
                for (size_t c = 0; c < 3; ++c)
                    for (float x : main.get_channel(c)) seen.push_back(x);
                // The compute count is stored as a float so that it is compared along with the
                // samples.
                seen.push_back(float(mod->query_computes()));
            }
        }
    }
    return seen;
}

TEST(Variants, EveryDispatchVariantGivesIdenticalOutput) {
    namespace d = zorvik_simd::dispatch;
    // The reference calls the body directly, without dispatch.
    const std::vector<float> reference = run_noise(false);
    std::vector<intptr_t> skipped;
    for (intptr_t index = 0; index < d::kVariantCount; ++index) {
        // Variants this processor cannot run are noted and passed over; the remaining ones are
        // still compared.
        if (!d::testing::runnable(index)) {
            skipped.push_back(index);
            continue;
        }
        d::testing::force_index(index);
        const std::vector<float> got = run_noise(true);
        // Equal sizes show that every variant took the same path through the loops.
        ASSERT_EQ(got.size(), reference.size());
        // Comparing bit patterns also tells +0 from −0 and catches NaNs, which == would not;
        // ASSERT stops at the first mismatch.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(reference[i]))
                << "variant " << index << " value " << i;
    }
    // The forced index is set back after the loop, before any skip is reported.
    d::testing::force_index(-1);
    // The skip is reported only after every runnable variant has been compared, and it names the
    // first one skipped.
    if (!skipped.empty()) GTEST_SKIP() << "this processor cannot run variant " << skipped.front();
}

}  // namespace
