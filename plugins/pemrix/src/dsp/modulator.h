#pragma once
// The single modulation source: one control value (CV) per oversampled sample
// from an oscillator (free-running or locked to the song position), an envelope
// follower of the main input or of the sidechain, or the sidechain audio itself,
// and one coefficient record per sample built from it.
//
// The modulator holds records of the voice's coefficient type (a template
// parameter, so tests can watch the cache with a record of their own); run()
// takes the builder that turns modulated targets into a record.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <span>

#include "dsp/ladder.h"
#include "dsp/onepole.h"
#include "param_enums.h"
#include "zorvik/fatal.h"
#include "zorvik_dsp/aligned.h"
#include "zorvik_dsp/block/buffer.h"
#include "zorvik_dsp/osc/blep.h"

namespace pemrix::dsp {

inline constexpr std::size_t kModulatorKinds = 7;

// One sub-block's configuration: the kind and its clock.
struct ModulatorSource {
    ParamModulator kind = ParamModulator::Sine;
    // Oscillators: cycles per oversampled sample.
    float increment = 0.0f;
    // Envelopes: time constants in oversampled samples.
    float attack = 0.0f;
    float release = 0.0f;

    // Envelope times arrive in milliseconds; this scale (a third of a
    // millisecond per unit) is how the time constants are counted.
    static constexpr float kEnvelopeScale = 0.00033f;

    // From a sub-block's settings: the kind (out of range reads as Sine),
    // the oscillator rate in Hz, the envelope times in ms, the host sample rate
    // and the oversampling factor.
    static ModulatorSource configure(ParamModulator kind, float rate_hz, float attack_ms, float release_ms,
                                     float sample_rate, unsigned factor) {
        if (static_cast<std::size_t>(kind) >= kModulatorKinds) kind = ParamModulator::Sine;
        const float os = float(factor);
        switch (kind) {
            case ParamModulator::Envelope:
            case ParamModulator::EnvelopeExt:
                return {kind, 0.0f, attack_ms * sample_rate * os * kEnvelopeScale,
                        release_ms * sample_rate * os * kEnvelopeScale};
            case ParamModulator::AudioRate: return {kind, 0.0f, 0.0f, 0.0f};
            default: return {kind, rate_hz * (1.0f / sample_rate) * (1.0f / os), 0.0f, 0.0f};
        }
    }
};

template <class Record = Modulated>
class Modulator {
public:
    static constexpr std::size_t kCapacity = 2048;

    // The only allocation: the CV, record and stretch buffers, zeroed.
    Modulator() : cv_(kCapacity), records_(kCapacity), ends_(kCapacity) {}

    ParamModulator kind() const { return kind_; }
    // Oscillator phase in cycles, in [0, 1).
    double phase() const { return phase_; }
    float increment() const { return increment_; }
    float envelope() const { return env_; }
    // Drops the envelope level to zero (after a non-finite input reached it).
    void clear_envelope() { env_ = 0.0f; }

    // Stores the sub-block's configuration. The phase, the envelope level and
    // the buffers carry on.
    void set_modulator(const ModulatorSource& source, const ModTargets& base, const ModTargets& depth, float amount) {
        base_ = base;
        depth_ = depth;
        amount_ = amount;
        kind_ = source.kind;
        switch (source.kind) {
            case ParamModulator::Envelope:
            case ParamModulator::EnvelopeExt:
                env_coeff_ = {lp1_coeff(source.attack), lp1_coeff(source.release)};
                break;
            case ParamModulator::AudioRate: break;
            default: increment_ = source.increment; break;
        }
    }

    // Locks the phase to a song position of `position` host samples at
    // `factor` oversampled samples each. The phase is kept in double precision
    // and wrapped with floor, so negative positions (pre-roll) and positions
    // far into a song give the right phase. The oversampled count is formed in
    // double, where a power-of-two factor scales exactly: as an integer it
    // would overflow for positions near the top of the 64-bit range.
    void override_clock(int64_t position, unsigned factor = 1) {
        phase_ = wrap(double(position) * double(factor) * double(increment_));
    }

    // Advances the phase over n oversampled samples (a silent sub-block).
    void advance_clock(uint64_t n) { phase_ = wrap(phase_ + double(n) * double(increment_)); }

    // Whether the records of a block can be had without its control values:
    // every depth is 0, so every record equals the one built from the base
    // values, and the kind keeps no state that follows the signal (the
    // envelopes do; an oscillator's phase is stepped by run_idle).
    bool idle() const {
        const bool still = depth_.cutoff == 0.0f && depth_.resonance == 0.0f && depth_.drive == 0.0f &&
                           depth_.gain == 0.0f && depth_.morph == 0.0f;
        return still && kind_ != ParamModulator::Envelope && kind_ != ParamModulator::EnvelopeExt;
    }

    // A block of n oversampled samples while idle() holds and nobody reads
    // the control values: the phase steps as in run(), one record from the
    // base values serves the block, and no values are left to query.
    template <class Builder>
    void run_idle(std::size_t n, Builder&& build) {
        if (n > kCapacity) zorvik::fatal("assertion failed: range.end <= self.length");
        if (kind_ != ParamModulator::AudioRate)
            for (std::size_t i = 0; i < n; ++i) step_phase();
        len_ = 0;
        records_[0] = build(modulate(base_, depth_, 0.0f));
        ends_[0] = uint32_t(n);
        runs_ = n > 0 ? 1 : 0;
        computes_ = runs_;
    }

    // One CV per oversampled sample of the block, then the records of the
    // block through the cache. main is the oversampled main block (all channels),
    // sidechain the oversampled mono sidechain; build(const ModTargets&) returns a
    // Record. Stops on a block longer than 2048 samples, and on a missing
    // sidechain for the kinds that follow it.
    template <class Builder>
    void run(zorvik_dsp::BlockBufferRef<float> main, std::optional<zorvik_dsp::BlockBufferRef<float>> sidechain,
             Builder&& build) {
        const std::size_t n = main.samples();
        if (n > kCapacity) zorvik::fatal("assertion failed: range.end <= self.length");
        std::span<float> cv = cv_.span().first(n);
        generate(cv, main, sidechain);
        len_ = n;
        fill_records(cv, build);
    }

    // CV of the last run.
    std::span<const float> query_cv() const { return cv_.span().first(len_); }
    // Records of the last run, one per stretch of samples that shares it.
    std::span<const Record> query_records() const { return records_.span().first(runs_); }
    // Where each record's stretch ends (one past its last sample); the first
    // stretch starts at sample 0, each further one where the previous ended.
    std::span<const uint32_t> query_run_ends() const { return ends_.span().first(runs_); }
    // Records built (not copied) in the last run.
    uint64_t query_computes() const { return computes_; }

private:
    // Into [0, 1); a tiny negative x would round up to 1 itself.
    static double wrap(double x) {
        const double f = x - std::floor(x);
        return f < 1.0 ? f : 0.0;
    }

    // The phase as f32 for the waveform, kept below 1 where rounding would
    // reach it.
    float phase_f32() const { return std::fmin(float(phase_), 0x1.fffffep-1f); }

    void step_phase() { phase_ = wrap(phase_ + double(increment_)); }

    // The sidechain's first n samples.
    static std::span<const float> need(const std::optional<zorvik_dsp::BlockBufferRef<float>>& sc, std::size_t n) {
        if (!sc) zorvik::fatal("channel index out of bounds");
        return sc->range_samples(n).get_channel(0);
    }

    void generate(std::span<float> cv, zorvik_dsp::BlockBufferRef<float> main,
                  const std::optional<zorvik_dsp::BlockBufferRef<float>>& sidechain) {
        const float amount = amount_;
        const float dt = std::fmax(increment_, 1e-6f);
        switch (kind_) {
            case ParamModulator::Sine:
                for (float& v : cv) {
                    v = amount * (0.5f + 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * phase_f32()));
                    step_phase();
                }
                break;
            case ParamModulator::Triangle:
                for (float& v : cv) {
                    v = amount * (1.0f - 2.0f * std::fabs(phase_f32() - 0.5f));
                    step_phase();
                }
                break;
            case ParamModulator::Saw:
                for (float& v : cv) {
                    step_phase();
                    const float p = phase_f32();
                    v = amount * (0.5f * (2.0f * p - 1.0f - zorvik_dsp::step_residual(p / dt)) + 0.5f);
                }
                break;
            case ParamModulator::Square:
                for (float& v : cv) {
                    step_phase();
                    const float p = phase_f32();
                    const float s = p < 0.5f ? 1.0f : -1.0f;
                    float q = p - 0.5f;
                    if (q < 0.0f) q += 1.0f;
                    v = amount * (0.5f * (s + zorvik_dsp::step_residual(p / dt) - zorvik_dsp::step_residual(q / dt)) +
                                  0.5f);
                }
                break;
            case ParamModulator::Envelope: {
                // The magnitude of the channel mean of the block being filtered.
                const float count = float(std::max<std::size_t>(main.channels(), 1));
                for (std::size_t i = 0; i < cv.size(); ++i) {
                    float h = 0.0f;
                    for (std::size_t c = 0; c < main.channels(); ++c) h += main.get_channel(c)[i];
                    env_ = lp1_ar(env_, std::fabs(h), env_coeff_);
                    cv[i] = env_ * amount / count;
                }
                break;
            }
            case ParamModulator::EnvelopeExt: {
                const auto sc = need(sidechain, cv.size());
                for (std::size_t i = 0; i < cv.size(); ++i) {
                    env_ = lp1_ar(env_, std::fabs(sc[i]), env_coeff_);
                    cv[i] = env_ * amount;
                }
                break;
            }
            case ParamModulator::AudioRate: {
                const auto sc = need(sidechain, cv.size());
                for (std::size_t i = 0; i < cv.size(); ++i) cv[i] = sc[i] * amount;
                break;
            }
        }
    }

    // Sample i keeps the record in force while its CV stays inside the range
    // in which no target moves by an audible step since the last build;
    // otherwise a record is built afresh from its CV, its stretch starts at i
    // and the range is re-centred on that CV. The range starts empty, so every
    // run builds its first record. A non-finite CV never matches.
    template <class Builder>
    void fill_records(std::span<const float> cv, Builder& build) {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        CvRange range{kInf, -kInf};
        Record* records = records_.data();
        uint32_t* ends = ends_.data();
        std::size_t runs = 0;
        for (std::size_t i = 0; i < cv.size(); ++i) {
            const float t = cv[i];
            if (range.contains(t) && std::isfinite(t)) continue;
            if (runs > 0) ends[runs - 1] = uint32_t(i);
            const ModTargets m = modulate(base_, depth_, t);
            records[runs++] = build(m);
            range = just_noticeable_range(t, depth_, m.resonance);
        }
        if (runs > 0) ends[runs - 1] = uint32_t(cv.size());
        runs_ = runs;
        computes_ = runs;
    }

    zorvik_dsp::AlignedArray<float> cv_;
    zorvik_dsp::AlignedArray<Record> records_;
    zorvik_dsp::AlignedArray<uint32_t> ends_;
    std::size_t len_ = 0;
    std::size_t runs_ = 0;
    uint64_t computes_ = 0;
    ModTargets depth_{};
    ModTargets base_{};
    float amount_ = 0.0f;
    double phase_ = 0.0;
    // A whole cycle per sample leaves the phase in place until configured.
    float increment_ = 1.0f;
    float env_ = 0.0f;
    std::array<float, 2> env_coeff_{};
    ParamModulator kind_ = ParamModulator::Sine;
};

}  // namespace pemrix::dsp
