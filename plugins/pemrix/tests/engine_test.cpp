// The whole plug-in's audio path through Plug: responses against the analytic
// ladder model, channel modes, silence, sub-blocks, tempo sync, the limiter,
// non-finite input, captures for the editor, allocation and dispatch variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "alloc_watch.h"
#include "dsp/engine.h"
#include "ladder_model.h"
#include "plug.h"
#include "zorvik_simd/dispatch.h"

namespace pemrix {
namespace {

using namespace ladder_model;
using Channels = std::vector<std::vector<float>>;

constexpr float kRate = 48000.0f;
// The default quality oversamples by 4.
constexpr double kOsRate = 4.0 * kRate;

// Channels with their pointer table, built once so that processing allocates nothing.
struct Audio {
    Channels data;
    std::vector<float*> ptrs;
    explicit Audio(Channels d) : data(std::move(d)) {
        for (auto& ch : data) ptrs.push_back(ch.data());
    }
    Audio(std::size_t channels, std::size_t frames) : Audio(Channels(channels, std::vector<float>(frames, 0.0f))) {}
    Audio(const Audio& o) : Audio(o.data) {}
    Audio& operator=(const Audio&) = delete;
};

// A Plug prepared as a host would: initialised, reset, smoothers at their values.
struct Rig {
    Plug plug;
    PlugParams& p;
    std::vector<framework::Param*> params;
    framework::Transport transport;

    explicit Rig(uint32_t channels = 2) : p(plug.shared()->params) {
        for (auto& e : p.param_map()) params.push_back(e.param);
        transport.sample_rate = kRate;
        plug.initialize({channels, channels, channels}, {kRate, 0, 4096});
        plug.reset();
        p.safety.set_plain(0.0f);
        settle();
    }
    void settle() {
        for (auto* q : params) q->smoother_retarget(kRate, true);
    }
    const dsp::Dsp& engine() const { return plug.engine(); }

    // One host call in place, the smoothers retargeted first as the wrappers do.
    void call(Audio& main, Audio* side, std::size_t offset, std::size_t frames) {
        for (auto* q : params) q->smoother_retarget(kRate, false);
        float* m[8];
        const float* s[8];
        for (std::size_t c = 0; c < main.ptrs.size(); ++c) m[c] = main.ptrs[c] + offset;
        const std::size_t sides = side ? side->ptrs.size() : 0;
        for (std::size_t c = 0; c < sides; ++c) s[c] = side->ptrs[c] + offset;
        framework::AudioBuffers b{m, uint32_t(main.ptrs.size()), uint32_t(frames), side ? s : nullptr, uint32_t(sides)};
        plug.process(b, {transport});
        if (transport.pos_samples) *transport.pos_samples += int64_t(frames);
    }
    // The whole signal in host blocks of `block` samples.
    void run(Audio& main, Audio* side = nullptr, std::size_t block = 512) {
        const std::size_t n = main.data[0].size();
        for (std::size_t i = 0; i < n; i += block) call(main, side, i, std::min(block, n - i));
    }
    Channels run(Channels x, std::size_t block = 512) {
        Audio a(std::move(x));
        run(a, nullptr, block);
        return a.data;
    }
    std::vector<float> run_mono(std::vector<float> x) { return run(Channels{x, x})[0]; }
};

void set_type(Rig& r, float cutoff, float resonance, float morph) {
    r.p.cutoff.set_plain(cutoff);
    r.p.resonance.set_plain(resonance);
    r.p.filter_type.set_plain(morph);
    r.settle();
}

// Spectra of the plug-in's impulse response at DC, in the pass and stop bands
// and at the cutoff, against the ladder at 4x the host rate. The oversampler
// is flat to within a hair up to 12 kHz at 48 kHz, so frequencies stay below.
TEST(Engine, ResponseThroughThePlugInMatchesTheLadderModel) {
    const ResponseCase cases[] = {
        {"LP24", 0.0f, lp24, 0.0f, 1000.0f}, {"LP24", 0.0f, lp24, 0.9f, 1000.0f}, {"Band", 1.0f, band, 0.5f, 2000.0f},
        {"HP24", 2.0f, hp24, 0.0f, 1000.0f}, {"HP24", 2.0f, hp24, 0.9f, 500.0f},  {"HP12", 2.5f, hp12, 0.0f, 2000.0f},
        {"Peak", 3.0f, peak, 0.9f, 3000.0f}, {"LP12", 3.5f, lp12, 0.7f, 500.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", resonance " << c.resonance);
        Rig r;
        set_type(r, c.cutoff, c.resonance, c.morph);
        const auto h = r.run_mono(impulse(1 << 15));
        ASSERT_LT(peak_of(std::span(h).last(1024)), 1e-7);
        for (double f : {0.0, c.cutoff / 8.0, c.cutoff / 2.0, double(c.cutoff), c.cutoff * 2.0, c.cutoff * 8.0}) {
            if (f > 10000.0) continue;
            const double want = std::abs(response(f, kOsRate, c.cutoff, c.resonance, c.taps, 1.0, 1.0));
            EXPECT_NEAR(std::abs(dft_at(h, f, kRate)), want, 0.003 * want + 1e-4) << "at " << f << " Hz";
        }
    }
}

// The four-pole low-pass reads -12.04 dB where tan(pi f / rate) = g at the
// oversampled rate, close to the asked cutoff; its DC gain is 1 at any resonance.
TEST(Engine, CutoffMappingAndLowPassDcGain) {
    for (float cutoff : {200.0f, 2000.0f, 8000.0f}) {
        SCOPED_TRACE(cutoff);
        Rig r;
        set_type(r, cutoff, 0.0f, 0.0f);
        const auto h = r.run_mono(impulse(1 << 15));
        const double fd = digital_cutoff(cutoff, kOsRate);
        EXPECT_NEAR(db(std::abs(dft_at(h, fd, kRate))), db(0.25), 0.02);
        EXPECT_NEAR(fd / cutoff, 1.0, 0.01);
    }
    for (float u : {0.0f, 0.5f, 0.95f}) {
        Rig r;
        set_type(r, 300.0f, u, 0.0f);
        const auto y = r.run_mono(std::vector<float>(1 << 15, 0.5f));
        EXPECT_NEAR(y.back(), 0.5f, 1e-4f) << "resonance " << u;
    }
}

// At full resonance the loop rings on at the digital cutoff after an impulse.
TEST(Engine, FullResonanceSelfOscillates) {
    Rig r;
    set_type(r, 1000.0f, 1.0f, 0.0f);
    const auto y = r.run_mono(impulse(1 << 17));
    const double early = peak_of(std::span(y).subspan(4096, 4096));
    const double late = peak_of(std::span(y).last(4096));
    EXPECT_GT(early, 1e-3);
    EXPECT_NEAR(late / early, 1.0, 0.02);
    EXPECT_NEAR(tone_frequency(y, 32768, kRate) / digital_cutoff(1000.0, kOsRate), 1.0, 0.002);
}

TEST(Engine, ZerosInGiveExactZerosOut) {
    for (int kind = 0; kind < 7; ++kind) {
        Rig r;
        r.p.distortion.set_plain(float(kind));
        r.p.drive.set_plain(20.0f);
        r.p.gain.set_plain(3.0f);
        set_type(r, 700.0f, 1.0f, 1.3f);
        for (float v : r.run_mono(std::vector<float>(4096, 0.0f))) ASSERT_EQ(std::bit_cast<uint32_t>(v), 0u) << kind;
    }
}

// Left filters channel 0 with the first channel state and leaves channel 1;
// Right does the same for channel 1. Mid of equal channels has no side.
TEST(Engine, ChannelModes) {
    const auto a = noise(4096, 0.5f, 1), b = noise(4096, 0.5f, 2);
    Rig left, right, mid;
    left.p.channel.set_plain(float(ParamChannel::Left));
    right.p.channel.set_plain(float(ParamChannel::Right));
    mid.p.channel.set_plain(float(ParamChannel::Mid));
    const auto l = left.run(Channels{a, b});
    const auto r = right.run(Channels{b, a});
    EXPECT_EQ(l[1], b);
    EXPECT_EQ(r[0], b);
    EXPECT_NE(l[0], a);
    EXPECT_EQ(l[0], r[1]);
    const auto m = mid.run(Channels{a, a});
    EXPECT_EQ(m[0], m[1]);
    EXPECT_NE(m[0], a);
}

// Side on two channels: the mid passes as it came, the side is filtered as a
// one-channel block would be. On one channel Side processes nothing at all.
TEST(Engine, SideModeOnStereoAndMono) {
    const auto a = noise(4096, 0.5f, 1), b = noise(4096, 0.5f, 2);
    std::vector<float> mid(a.size()), side(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        mid[i] = (a[i] + b[i]) * 0.5f;
        side[i] = (a[i] - b[i]) * 0.5f;
    }
    Rig stereo, alone(1);
    stereo.p.channel.set_plain(float(ParamChannel::Side));
    const auto out = stereo.run(Channels{a, b});
    const auto filtered_side = alone.run(Channels{side})[0];
    ASSERT_NE(filtered_side, side);
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_NEAR((out[0][i] + out[1][i]) * 0.5f, mid[i], 1e-6f) << i;
        ASSERT_NEAR((out[0][i] - out[1][i]) * 0.5f, filtered_side[i], 1e-6f) << i;
    }

    Rig mono(1);
    mono.p.channel.set_plain(float(ParamChannel::Side));
    EXPECT_EQ(mono.run(Channels{a})[0], a);
}

// With three channels or more, Left, Right, Mid and Side process every
// channel, exactly as Stereo does.
TEST(Engine, ModesOnThreeChannelsOrMoreProcessEveryChannel) {
    for (uint32_t channels : {3u, 4u, 5u, 8u}) {
        Channels in;
        for (uint32_t c = 0; c < channels; ++c) in.push_back(noise(2048, 0.5f, c + 1));
        Rig stereo(channels);
        const auto want = stereo.run(in);
        for (std::size_t c = 0; c < channels; ++c) ASSERT_NE(want[c], in[c]) << channels << " channels, channel " << c;
        for (ParamChannel mode : {ParamChannel::Left, ParamChannel::Right, ParamChannel::Mid, ParamChannel::Side}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, mode " << int(mode));
            Rig r(channels);
            r.p.channel.set_plain(float(mode));
            EXPECT_EQ(r.run(in), want);
        }
    }
}

// A new distortion character or quality starts the voice from silence at the
// next sub-block: ladder and character envelope cleared; the DC blocker and
// the limiter carry on. Fuzz leaves all four states set after loud input.
TEST(Engine, DistortionOrQualityChangeClearsOnlyTheVoice) {
    enum class Kept { Exactly, Running };  // states untouched (a skipped silent block), or left to run on
    struct Case {
        const char* what;
        ParamDistortion distortion;
        ParamQuality quality;
        Kept kept;
    };
    const Case cases[] = {
        {"to Clean (no DC blocker: the silence is skipped)", ParamDistortion::Clean, ParamQuality::X4, Kept::Exactly},
        // The oversampler is cleared too, so the silence reaches the ladder as silence.
        {"quality X4 to X8 (DC blocker still running)", ParamDistortion::Fuzz, ParamQuality::X8, Kept::Running},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.p.safety.set_plain(1.0f);
        r.p.resonance.set_plain(0.9f);
        r.p.gain.set_plain(4.0f);  // past full scale, so the limiter works
        r.p.distortion.set_plain(float(ParamDistortion::Fuzz));
        r.p.quality.set_plain(float(ParamQuality::X4));
        r.settle();
        Audio loud(Channels{noise(512, 4.0f, 1), noise(512, 4.0f, 2)});
        r.call(loud, nullptr, 0, 512);
        const std::vector<dsp::DspChannel> before(r.engine().channels().begin(), r.engine().channels().end());
        for (const auto& ch : before) {
            ASSERT_GT(std::fabs(ch.ladder[0]) + std::fabs(ch.ladder[3]), 0.0f);
            ASSERT_GT(ch.nonlin.env, 0.0f);
            ASSERT_GT(ch.dc.magnitude(), 0.0f);
            ASSERT_LT(ch.limiter.envelope, 1.0f);
        }

        r.p.distortion.set_plain(float(c.distortion));
        r.p.quality.set_plain(float(c.quality));
        Audio silence(2, 16);
        r.call(silence, nullptr, 0, 16);
        for (std::size_t i = 0; i < before.size(); ++i) {
            const dsp::DspChannel& ch = r.engine().channels()[i];
            for (int k = 0; k < 4; ++k) EXPECT_EQ(ch.ladder[k], 0.0f) << "channel " << i << " stage " << k;
            EXPECT_EQ(ch.nonlin.env, 0.0f);
            if (c.kept == Kept::Exactly) {
                EXPECT_EQ(ch.dc.s0, before[i].dc.s0);
                EXPECT_EQ(ch.dc.s1, before[i].dc.s1);
                EXPECT_EQ(ch.limiter.envelope, before[i].limiter.envelope);
            } else {
                EXPECT_GT(ch.dc.magnitude(), 0.0f);
                EXPECT_LT(ch.limiter.envelope, 1.0f);
            }
        }
    }
}

// With 32 vector registers a stereo pair at 2x and 4x runs the oversampler and
// the ladder in one loop; it must give the samples of the separate loops, for
// sub-blocks of every length, every character, a limiter at work, and a NaN
// that clears a channel. Compiled here without AVX-512, so this runs anywhere.
TEST(Engine, OneLoopForAStereoPairGivesTheSeparateLoopsSamples) {
    for (auto q : {ParamQuality::X2, ParamQuality::X4})
        for (int kind = 0; kind < 7; ++kind) {
            SCOPED_TRACE(testing::Message() << "quality " << int(q) << " character " << kind);
            dsp::Dsp fused, separate;
            fused.init(2, kRate);
            separate.init(2, kRate);
            dsp::BlockSettings s;
            s.quality = q;
            s.distortion = ParamDistortion(kind);
            s.resonance = 0.9f;
            s.drive = 4.0f;
            s.gain = 3.0f;
            s.safety = true;
            s.capture = false;  // the modulator idle: every depth 0, the editor closed
            const auto a = noise(1024, 0.6f, 1), b = noise(1024, 0.6f, 2);
            std::vector<float> fl = a, fr = b, sl = a, sr = b;
            fl[300] = sl[300] = std::numeric_limits<float>::quiet_NaN();
            const float* none[1] = {nullptr};
            std::size_t start = 0;
            for (std::size_t n : {128u, 37u, 1u, 2u, 128u, 77u, 3u, 128u, 128u, 128u, 128u, 128u, 8u}) {
                float* f[2] = {fl.data(), fr.data()};
                float* p[2] = {sl.data(), sr.data()};
                EXPECT_EQ(fused.run<32>({f, start, n}, {std::span(none, 0), start, n}, s),
                          separate.run<16>({p, start, n}, {std::span(none, 0), start, n}, s));
                start += n;
            }
            ASSERT_EQ(start, a.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(std::bit_cast<uint32_t>(fl[i]), std::bit_cast<uint32_t>(sl[i])) << "left " << i;
                ASSERT_EQ(std::bit_cast<uint32_t>(fr[i]), std::bit_cast<uint32_t>(sr[i])) << "right " << i;
            }
            for (std::size_t c = 0; c < 2; ++c) {
                const dsp::DspChannel& x = fused.channels()[c];
                const dsp::DspChannel& y = separate.channels()[c];
                EXPECT_EQ(x.ladder, y.ladder);
                EXPECT_EQ(x.nonlin.env, y.nonlin.env);
                EXPECT_EQ(x.limiter.envelope, y.limiter.envelope);
                EXPECT_EQ(x.dc.s0, y.dc.s0);
            }
        }
}

// A silent sub-block with a silent filter only moves the modulator clock; a
// ringing filter is still processed with silent input.
TEST(Engine, SilentSubBlocksAreSkipped) {
    dsp::Dsp dsp;
    dsp.init(2, kRate);
    dsp::BlockSettings s;
    s.mod_type = ParamModulator::Sine;
    s.mod_rate = 3.0f;
    s.resonance = 0.9f;
    s.safety = false;
    std::vector<float> l(128), r(128);
    float* ptrs[2] = {l.data(), r.data()};
    const float* none[1] = {nullptr};
    auto run = [&] { return dsp.run({ptrs, 0, 128}, {std::span(none, 0), 0, 128}, s); };

    // Copied in, so the pointers stay valid.
    std::ranges::copy(noise(128, 0.1f, 1), l.begin());
    r = l;
    ASSERT_TRUE(run());
    const double phase = dsp.modulator().phase();
    const double inc = dsp.modulator().increment();
    std::fill(l.begin(), l.end(), 1e-12f);
    std::fill(r.begin(), r.end(), -1e-12f);
    dsp.reset();
    EXPECT_FALSE(run());
    for (std::size_t i = 0; i < 128; ++i) ASSERT_TRUE(l[i] == 1e-12f && r[i] == -1e-12f);
    const double want = phase + 128 * 2 * inc;
    EXPECT_NEAR(dsp.modulator().phase(), want - std::floor(want), 1e-9);

    std::ranges::copy(impulse(128), l.begin());
    ASSERT_TRUE(run());
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    EXPECT_TRUE(run());
    EXPECT_GT(peak_of(l), 1e-4);
}

TEST(Engine, SubBlockLengthFollowsTheSmoothers) {
    Rig r;
    EXPECT_EQ(sub_block_length(r.p), 128u);
    r.p.mod_sync.set_plain(8.0f);  // an integer setting takes no part
    r.p.mod_sync.smoother_retarget(kRate, false);
    EXPECT_EQ(sub_block_length(r.p), 128u);
    r.p.mix.set_plain(0.5f);
    r.p.mix.smoother_retarget(kRate, false);
    EXPECT_EQ(sub_block_length(r.p), 8u);
    r.p.gain.set_plain(2.0f);
    r.p.gain.smoother_retarget(kRate, false);
    EXPECT_EQ(sub_block_length(r.p), 2u);

    // Settled, 1000 samples run as 7 x 128 + 104: the modulator's last values
    // are those of 104 samples at 4x. While the cutoff glides (10 ms, less than
    // the call) every sub-block is 2 samples to the end of the call. (The
    // values are computed while the editor shows them.)
    Rig s;
    s.plug.shared()->editor_state.set_open(true);
    Audio x(Channels{noise(1000, 0.5f, 1), noise(1000, 0.5f, 2)});
    s.call(x, nullptr, 0, 1000);
    EXPECT_EQ(s.engine().modulator_data().size(), 104u * 4);
    s.p.cutoff.set_plain(3000.0f);
    s.call(x, nullptr, 0, 1000);
    EXPECT_FALSE(s.p.cutoff.smoothed.is_smoothing());
    EXPECT_EQ(s.engine().modulator_data().size(), 2u * 4);
}

// Synced to four sixteenths: 2 Hz at the default 120 beats per minute. While
// the transport plays the phase is a function of the song position; stopped,
// it runs on from where it is.
TEST(Engine, TempoSync) {
    const double inc = 2.0 / (kRate * 4.0);
    auto synced = [] {
        auto r = std::make_unique<Rig>();
        r->p.mod_type.set_plain(float(ParamModulator::Sine));
        r->p.mod_sync.set_plain(4.0f);
        r->settle();
        return r;
    };
    Audio x(Channels{noise(1000, 0.5f, 1), noise(1000, 0.5f, 2)});
    auto no_tempo = synced();
    no_tempo->call(x, nullptr, 0, 1000);
    EXPECT_NEAR(no_tempo->engine().modulator().increment(), inc, inc * 1e-6);

    auto a = synced(), b = synced();
    for (auto* r : {a.get(), b.get()}) {
        r->transport.playing = true;
        r->transport.tempo = 120.0;
    }
    a->transport.pos_samples = 0;
    for (int i = 0; i < 3; ++i) a->call(x, nullptr, 0, 1000);
    b->transport.pos_samples = 2000;
    b->call(x, nullptr, 0, 1000);
    // 3000 samples at 2 Hz: an eighth of a cycle.
    EXPECT_NEAR(a->engine().modulator().phase(), 0.125, 1e-6);
    EXPECT_NEAR(b->engine().modulator().phase(), 0.125, 1e-6);

    a->transport.playing = false;
    a->transport.pos_samples = 777777;
    a->call(x, nullptr, 0, 1000);
    EXPECT_NEAR(a->engine().modulator().phase(), 0.125 + 1000.0 * 4.0 * inc, 1e-6);
}

// With safety on no sample leaves above full scale in Stereo, Left and Right,
// for loud, resonant and self-oscillating settings; off, loud audio passes.
TEST(Engine, SafetyLimiterHoldsFullScale) {
    struct Setting {
        float amp, resonance, gain, drive;
        ParamDistortion kind;
    };
    const Setting settings[] = {{8.0f, 0.0f, 1.0f, 1.0f, ParamDistortion::Clean},
                                {0.5f, 0.95f, 30.0f, 1.0f, ParamDistortion::Clean},
                                {0.5f, 1.0f, 20.0f, 10.0f, ParamDistortion::Heavy}};
    for (auto mode : {ParamChannel::Stereo, ParamChannel::Left, ParamChannel::Right})
        for (const auto& st : settings) {
            SCOPED_TRACE(testing::Message() << int(mode) << " amp " << st.amp << " resonance " << st.resonance);
            Rig r;
            r.p.safety.set_plain(1.0f);
            r.p.channel.set_plain(float(mode));
            r.p.gain.set_plain(st.gain);
            r.p.drive.set_plain(st.drive);
            r.p.distortion.set_plain(float(st.kind));
            set_type(r, 1000.0f, st.resonance, 0.0f);
            const auto y = r.run(Channels{sine(1 << 14, 1000.0, kRate, st.amp), sine(1 << 14, 300.0, kRate, st.amp)});
            EXPECT_LE(peak_of(y[0]), 1.0);
            EXPECT_LE(peak_of(y[1]), 1.0);
            EXPECT_GT(peak_of(y[0]) + peak_of(y[1]), 1.0);
        }
    Rig off;
    set_type(off, 20000.0f, 0.0f, 0.0f);
    EXPECT_GT(peak_of(off.run_mono(sine(4096, 1000.0, kRate, 4.0f))), 3.9);
}

// A NaN or an infinity from the host, or an overflow inside, costs at most
// the sub-block it arrives in; the filter then runs as before.
TEST(Engine, NonFiniteAudioNeverSticks) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f};
    const auto clean = sine(4096, 440.0, kRate, 0.3f);
    // The last has every depth 0: the audio-rate modulator is idle, and a
    // stereo pair takes another path through the oversampler.
    struct Mod {
        ParamModulator kind;
        float depth;
    };
    const Mod mods[] = {{ParamModulator::Envelope, 2.0f},
                        {ParamModulator::EnvelopeExt, 2.0f},
                        {ParamModulator::AudioRate, 2.0f},
                        {ParamModulator::AudioRate, 0.0f}};
    for (const Mod mod : mods)
        for (auto kind : {ParamDistortion::Clean, ParamDistortion::Fuzz})
            for (float b : bad) {
                SCOPED_TRACE(testing::Message() << int(mod.kind) << " " << mod.depth << " " << int(kind) << " " << b);
                Rig r, fresh;
                for (Rig* q : {&r, &fresh}) {
                    q->p.mod_type.set_plain(float(mod.kind));
                    q->p.distortion.set_plain(float(kind));
                    q->p.cutoff_mod.set_plain(mod.depth);
                    q->p.gain.set_plain(100.0f);
                    q->settle();
                }
                Audio x(Channels{clean, clean}), side(Channels{clean, clean});
                x.data[0][1000] = b;
                side.data[1][1000] = b;
                r.run(x, &side);
                Audio again(Channels{clean, clean}), side2(Channels{clean, clean});
                r.run(again, &side2);
                Audio want(Channels{clean, clean}), side3(Channels{clean, clean});
                fresh.run(want, &side3);
                // A huge but finite sample is a level that the envelopes (the
                // modulator's, Fuzz's) take their time to forget: only no NaN.
                const bool slow = std::isfinite(b);
                for (std::size_t c = 0; c < 2; ++c) {
                    const auto got = std::span(again.data[c]).last(1024);
                    for (float v : got) ASSERT_TRUE(std::isfinite(v));
                    if (slow) continue;
                    EXPECT_NEAR(peak_of(got), peak_of(std::span(want.data[c]).last(1024)), 0.05 * peak_of(got));
                }
            }
}

// Before activation, and with more channels than the engine was prepared
// for, the audio passes unchanged.
TEST(Engine, UnpreparedProcessingPassesAudio) {
    const Channels in{noise(300, 0.5f, 1), noise(300, 0.5f, 2), noise(300, 0.5f, 3)};
    {
        Plug plug;
        plug.shared()->editor_state.set_open(true);
        Audio a(in);
        framework::AudioBuffers b{a.ptrs.data(), 3, 300, nullptr, 0};
        plug.process(b, {});
        EXPECT_EQ(a.data, in);
    }
    Rig two(2);
    Audio a(in);
    two.call(a, nullptr, 0, 300);
    EXPECT_EQ(a.data, in);
}

// Captures and the published record only while the editor is open; the
// capture time moves only for a call that carried signal.
TEST(Engine, EditorCapturesWhileOpen) {
    Rig r;
    auto& shared = *r.plug.shared();
    Audio x(Channels{noise(512, 0.5f, 1), noise(512, 0.5f, 2)});
    r.call(x, nullptr, 0, 512);
    EXPECT_EQ(shared.visualizer.state(), VisualizerTriple::kInitialState);

    shared.editor_state.set_open(true);
    Audio y(Channels{noise(512, 0.5f, 1), noise(512, 0.5f, 2)});
    const float in_last = (y.data[0].back() + y.data[1].back()) * 0.5f;
    r.call(y, nullptr, 0, 512);
    std::chrono::steady_clock::time_point stamp;
    {
        auto v = shared.visualizer.read();
        EXPECT_EQ(v->sample_rate, kRate);
        EXPECT_EQ(v->input.ctap(0), in_last);
        EXPECT_EQ(v->output.ctap(0), (y.data[0].back() + y.data[1].back()) * 0.5f);
        EXPECT_EQ(v->modulation.ctap(0), r.engine().modulator_data().back());
        EXPECT_EQ(v->limiter_reduction, 1.0f);
        stamp = v->timestamp;
    }
    Audio silence(2, 512);
    r.plug.reset();
    r.call(silence, nullptr, 0, 512);
    auto v = shared.visualizer.read();
    EXPECT_EQ(v->timestamp, stamp);
    EXPECT_EQ(v->input.ctap(0), 0.0f);

    // A call without samples still publishes a record (the rings as they were).
    constexpr uint8_t kFresh = 0x40;  // the triple's "a newer record is ready" bit
    ASSERT_EQ(shared.visualizer.state() & kFresh, 0);
    r.call(silence, nullptr, 0, 0);
    EXPECT_EQ(shared.visualizer.state() & kFresh, kFresh);
}

// Every distortion character against every modulator kind, cycling through
// qualities and channel modes, with the editor open: calls `after` after each call.
template <class F>
void workout(Rig& r, Audio& x, Audio& side, F&& after) {
    r.plug.shared()->editor_state.set_open(true);
    r.p.cutoff_mod.set_plain(1.5f);
    r.p.resonance_mod.set_plain(0.3f);
    r.p.safety.set_plain(1.0f);
    int i = 0;
    for (int kind = 0; kind < 7; ++kind)
        for (int mod = 0; mod < 7; ++mod, ++i) {
            r.p.distortion.set_plain(float(kind));
            r.p.mod_type.set_plain(float(mod));
            r.p.quality.set_plain(float(i % 4));
            r.p.channel.set_plain(float(i % 5));
            r.p.cutoff.set_plain(float(200 + 97 * i));
            r.p.resonance.set_plain(float(i % 10) / 9.0f);
            r.call(x, &side, 0, 300);
            after();
        }
}

TEST(Engine, NoAllocationWhileProcessing) {
    Rig r;
    Audio x(Channels{noise(300, 0.7f, 1), noise(300, 0.7f, 2)}), side(Channels{noise(300, 0.7f, 3), noise(300, 0.7f, 4)});
    {
        alloc_watch::Watch w;
        workout(r, x, side, [] {});
    }
    EXPECT_EQ(alloc_watch::allocations.load(), 0);
}

TEST(Engine, EveryDispatchVariantGivesIdenticalOutput) {
    namespace d = zorvik_simd::dispatch;
    auto outputs = [] {
        Rig r;
        const Audio in(Channels{noise(300, 0.7f, 1), noise(300, 0.7f, 2)});
        Audio x = in, side(Channels{noise(300, 0.7f, 3), noise(300, 0.7f, 4)});
        std::vector<uint32_t> seen;
        workout(r, x, side, [&] {
            for (const auto& ch : x.data)
                for (float v : ch) seen.push_back(std::bit_cast<uint32_t>(v));
            for (float v : r.engine().modulator_data()) seen.push_back(std::bit_cast<uint32_t>(v));
            x.data = in.data;
        });
        return seen;
    };
    d::testing::force_index(0);
    const auto reference = outputs();
    for (intptr_t index = 1; index < d::kVariantCount; ++index) {
        if (!d::testing::runnable(index)) continue;
        d::testing::force_index(index);
        EXPECT_EQ(outputs(), reference) << "variant " << index;
    }
    d::testing::force_index(-1);
}

namespace golden {

// Output recorded from the engine for a table of settings (engine_golden.bin).
// The characters without a sine must reproduce it bit for bit; Chew and Fold,
// whose sine is a polynomial of the engine's own, within kSineTolerance. Every
// dispatch variant is held to the same and, for Chew and Fold, to one another.
// Writing the file: PEMRIX_WRITE_GOLDEN=<path> ./pemrix_engine_tests --gtest_filter='Golden.*'
struct Case {
    const char* name;
    ParamDistortion kind;
    ParamQuality quality;
    ParamModulator mod = ParamModulator::AudioRate;
    ParamChannel channel = ParamChannel::Stereo;
    float resonance = 0.7f;
    float drive = 4.0f;
    bool depths = false;     // every modulation depth set
    bool depth_late = false; // the cutoff depth set before the last call only
    bool editor = false;
    bool safety = true;
    float amp = 0.3f;
    bool glide = false;      // the cutoff glides during the second call (2-sample sub-blocks)
    float mix = 1.0f;
};

// Largest difference from the recorded output in absolute terms (full scale
// is 1); the sine's last-bit differences, carried through the filter, stay
// near 7e-7 on this table.
constexpr float kSineTolerance = 2e-6f;

using enum ParamDistortion;
using enum ParamQuality;
using enum ParamModulator;
using enum ParamChannel;

const Case kCases[] = {
    {"clean x2", Clean, X2}, {"subtle x2", Subtle, X2}, {"heavy x2", Heavy, X2}, {"warm x2", Warm, X2},
    {"fuzz x2", Fuzz, X2},   {"chew x2", Chew, X2},     {"fold x2", Fold, X2},
    {"clean x4", Clean, X4}, {"subtle x4", Subtle, X4}, {"heavy x4", Heavy, X4}, {"warm x4", Warm, X4},
    {"fuzz x4", Fuzz, X4},   {"chew x4", Chew, X4},     {"fold x4", Fold, X4},
    {"clean x8", Clean, X8}, {"heavy x8", Heavy, X8},   {"chew x8", Chew, X8},
    {"clean x16", Clean, X16}, {"warm x16", Warm, X16}, {"fold x16", Fold, X16},
    // Modulator kinds with every depth set, the editor open or closed.
    {"sine", Subtle, X4, Sine, Stereo, 0.7f, 4.0f, true, false, true},
    {"triangle", Heavy, X2, Triangle, Stereo, 0.7f, 4.0f, true},
    {"saw", Warm, X8, Saw, Stereo, 0.7f, 4.0f, true, false, true},
    {"square", Fuzz, X4, Square, Stereo, 0.7f, 4.0f, true},
    {"envelope", Clean, X4, Envelope, Stereo, 0.7f, 4.0f, true, false, true},
    {"envelope ext", Heavy, X16, EnvelopeExt, Stereo, 0.7f, 4.0f, true},
    {"audio rate", Clean, X2, AudioRate, Stereo, 0.7f, 4.0f, true, false, true},
    {"chew sine", Chew, X4, Sine, Stereo, 0.7f, 4.0f, true, false, true},
    {"fold envelope", Fold, X2, Envelope, Stereo, 0.7f, 4.0f, true},
    // No depth while the oscillator runs on, then a depth.
    {"sine depth late", Clean, X4, Sine, Stereo, 0.7f, 4.0f, false, true},
    {"square depth late", Warm, X2, Square, Stereo, 0.7f, 4.0f, false, true},
    {"sine no depth editor", Heavy, X4, Sine, Stereo, 0.7f, 4.0f, false, false, true},
    {"audio rate editor", Clean, X4, AudioRate, Stereo, 0.7f, 4.0f, false, false, true},
    // Channel modes.
    {"left", Heavy, X4, AudioRate, Left}, {"right", Fuzz, X4, AudioRate, Right},
    {"mid", Warm, X4, AudioRate, Mid},     {"side", Chew, X4, AudioRate, Side},
    // Resonant and self-oscillating, loud into the limiter, limiter off, mix.
    {"clean self-oscillating", Clean, X4, AudioRate, Stereo, 1.0f, 4.0f},
    {"fold resonant", Fold, X4, AudioRate, Stereo, 0.95f, 2.0f},
    {"chew resonant", Chew, X2, AudioRate, Stereo, 0.95f, 8.0f},
    {"clean loud", Clean, X4, AudioRate, Stereo, 0.7f, 4.0f, false, false, true, true, 2.5f},
    {"fuzz loud", Fuzz, X2, AudioRate, Stereo, 0.9f, 20.0f, false, false, false, true, 1.5f},
    {"subtle no limiter", Subtle, X4, AudioRate, Stereo, 0.9f, 4.0f, false, false, false, false, 2.0f},
    {"heavy glide", Heavy, X4, AudioRate, Stereo, 0.7f, 4.0f, false, false, false, true, 0.3f, true},
    {"warm mix", Warm, X8, Sine, Stereo, 0.5f, 2.0f, true, false, false, true, 0.3f, false, 0.4f},
    {"fold loud", Fold, X8, AudioRate, Stereo, 0.5f, 30.0f, false, false, true, true, 1.2f},
};

bool approximate(const Case& c) { return c.kind == Chew || c.kind == Fold; }

void fnv(uint64_t& h, float v) {
    const uint32_t b = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        h ^= (b >> (8 * i)) & 0xffu;
        h *= 0x100000001b3ull;
    }
}

struct Result {
    uint64_t out_hash = 0xcbf29ce484222325ull;  // the output samples
    uint64_t side_hash = 0xcbf29ce484222325ull;  // the captures: control values, limiter gain, builds
    std::vector<float> out;
};

Result run_case(const Case& c) {
    Rig r;
    r.p.distortion.set_plain(float(c.kind));
    r.p.quality.set_plain(float(c.quality));
    r.p.mod_type.set_plain(float(c.mod));
    r.p.mod_freq.set_plain(130.0f);
    r.p.channel.set_plain(float(c.channel));
    r.p.drive.set_plain(c.drive);
    r.p.mix.set_plain(c.mix);
    r.p.safety.set_plain(c.safety ? 1.0f : 0.0f);
    r.p.cutoff.set_plain(1200.0f);
    r.p.resonance.set_plain(c.resonance);
    r.p.filter_type.set_plain(0.3f);
    auto depths = [&] {
        r.p.cutoff_mod.set_plain(1.5f);
        if (c.depth_late) return;
        r.p.resonance_mod.set_plain(0.25f);
        r.p.drive_mod.set_plain(3.0f);
        r.p.gain_mod.set_plain(-2.0f);
        r.p.filter_type_mod.set_plain(0.4f);
    };
    if (c.depths) depths();
    r.settle();
    if (c.editor) r.plug.shared()->editor_state.set_open(true);

    Result res;
    const std::size_t calls[] = {160, 96, 128};
    std::size_t seed = 1;
    for (std::size_t k = 0; k < std::size(calls); ++k) {
        const std::size_t n = calls[k];
        if (k == 1 && c.glide) r.p.cutoff.set_plain(2500.0f);
        if (k == 2 && c.depth_late) {
            depths();
            r.settle();
        }
        Audio x(Channels{noise(n, c.amp, uint32_t(seed)), noise(n, c.amp, uint32_t(seed + 1))});
        Audio side(Channels{noise(n, 0.5f, uint32_t(seed + 2)), noise(n, 0.5f, uint32_t(seed + 3))});
        seed += 4;
        r.call(x, &side, 0, n);
        for (std::size_t i = 0; i < n; ++i)
            for (const auto& ch : x.data) {
                fnv(res.out_hash, ch[i]);
                res.out.push_back(ch[i]);
            }
        if (c.editor) {
            for (float v : r.engine().modulator_data()) fnv(res.side_hash, v);
            fnv(res.side_hash, float(r.engine().modulator_computes()));
        }
        fnv(res.side_hash, r.engine().limiter_reduction());
    }
    return res;
}

std::filesystem::path golden_path() { return std::filesystem::path(PEMRIX_TEST_DATA) / "engine_golden.bin"; }

// Per case: the two hashes, then for Chew and Fold the sample count and the samples.
void write(const std::filesystem::path& path) {
    std::ofstream f(path, std::ios::binary);
    for (const Case& c : kCases) {
        const Result r = run_case(c);
        f.write(reinterpret_cast<const char*>(&r.out_hash), 8);
        f.write(reinterpret_cast<const char*>(&r.side_hash), 8);
        const uint32_t n = approximate(c) ? uint32_t(r.out.size()) : 0;
        f.write(reinterpret_cast<const char*>(&n), 4);
        f.write(reinterpret_cast<const char*>(r.out.data()), std::streamsize(n * sizeof(float)));
    }
}

struct Golden {
    uint64_t out_hash, side_hash;
    std::vector<float> out;
};

std::vector<Golden> read() {
    std::ifstream f(golden_path(), std::ios::binary);
    std::vector<Golden> g;
    for (std::size_t i = 0; i < std::size(kCases) && f; ++i) {
        Golden e{};
        uint32_t n = 0;
        f.read(reinterpret_cast<char*>(&e.out_hash), 8);
        f.read(reinterpret_cast<char*>(&e.side_hash), 8);
        f.read(reinterpret_cast<char*>(&n), 4);
        e.out.resize(n);
        f.read(reinterpret_cast<char*>(e.out.data()), std::streamsize(n * sizeof(float)));
        if (f) g.push_back(std::move(e));
    }
    return g;
}

TEST(Golden, EngineReproducesRecordedOutput) {
    namespace d = zorvik_simd::dispatch;
    if (const char* out = std::getenv("PEMRIX_WRITE_GOLDEN")) {
        d::testing::force_index(0);
        write(out);
        d::testing::force_index(-1);
        GTEST_SKIP() << "written " << out;
    }
    const auto golden = read();
    ASSERT_EQ(golden.size(), std::size(kCases)) << golden_path();
    std::vector<std::vector<float>> first(std::size(kCases));
    for (intptr_t index = 0; index < d::kVariantCount; ++index) {
        if (!d::testing::runnable(index)) continue;
        d::testing::force_index(index);
        for (std::size_t i = 0; i < std::size(kCases); ++i) {
            const Case& c = kCases[i];
            SCOPED_TRACE(testing::Message() << c.name << ", variant " << index);
            const Result r = run_case(c);
            EXPECT_EQ(r.side_hash, golden[i].side_hash);
            if (!approximate(c)) {
                EXPECT_EQ(r.out_hash, golden[i].out_hash);
                continue;
            }
            ASSERT_EQ(r.out.size(), golden[i].out.size());
            float worst = 0.0f;
            for (std::size_t k = 0; k < r.out.size(); ++k)
                worst = std::max(worst, std::fabs(r.out[k] - golden[i].out[k]));
            EXPECT_LE(worst, kSineTolerance);
            if (first[i].empty()) first[i] = r.out;
            else EXPECT_EQ(r.out, first[i]);
        }
    }
    d::testing::force_index(-1);
}

}  // namespace golden

}  // namespace
}  // namespace pemrix
