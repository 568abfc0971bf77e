#pragma once
// The single modulation source: one control value (CV) per oversampled sample
// from an oscillator (free-running or locked to the song position), an envelope
// follower of the main input or of the sidechain, or the sidechain audio itself,
// and one coefficient record per sample built from it.
//
// The modulator is generic over the voice's types: Targets is the record of the
// five modulation targets (float members cutoff, resonance, drive, gain, morph),
// Record the per-sample coefficient record (trivially copyable), and run() takes
// the builder that turns modulated targets into a record.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <span>

#include "zorvik/fatal.h"
#include "zorvik_dsp/aligned.h"
#include "zorvik_dsp/block/buffer.h"
#include "zorvik_dsp/filters/lp1.h"
#include "zorvik_dsp/osc/blep.h"

namespace pemrix::dsp {

// In the order of the modulator-type parameter.
enum class ModulatorKind : uint8_t { Sine, Triangle, Saw, Square, Envelope, EnvelopeExt, AudioRate };
inline constexpr std::size_t kModulatorKinds = 7;

// One sub-block's configuration: the kind and its clock.
struct ModulatorSource {
    ModulatorKind kind = ModulatorKind::Sine;
    // Oscillators: cycles per oversampled sample.
    float increment = 0.0f;
    // Envelopes: time constants in oversampled samples.
    float attack = 0.0f;
    float release = 0.0f;

    // Envelope times arrive in milliseconds; this scale (a third of a
    // millisecond per unit) is how the time constants are counted.
    static constexpr float kEnvelopeScale = 0.00033f;

    // From a sub-block's settings: the kind index (out of range reads as Sine),
    // the oscillator rate in Hz, the envelope times in ms, the host sample rate
    // and the oversampling factor.
    static ModulatorSource configure(uint8_t kind_index, float rate_hz, float attack_ms, float release_ms,
                                     float sample_rate, unsigned factor) {
        const auto kind = kind_index < kModulatorKinds ? ModulatorKind(kind_index) : ModulatorKind::Sine;
        const float os = float(factor);
        switch (kind) {
            case ModulatorKind::Envelope:
            case ModulatorKind::EnvelopeExt:
                return {kind, 0.0f, attack_ms * sample_rate * os * kEnvelopeScale,
                        release_ms * sample_rate * os * kEnvelopeScale};
            case ModulatorKind::AudioRate: return {kind, 0.0f, 0.0f, 0.0f};
            default: return {kind, rate_hz * (1.0f / sample_rate) * (1.0f / os), 0.0f, 0.0f};
        }
    }
};

template <class Targets, class Record>
class Modulator {
public:
    static constexpr std::size_t kCapacity = 2048;

    // Below these changes of a target a rebuilt record would not be heard:
    // 0.00005 octave of cutoff, 0.00005 of morph position, 0.0005 dB of drive
    // and gain, and 0.0005 of 8.7·ln(1/(1 − u)) for the resonance u.
    static constexpr float kCutoffStep = 0.00005f;
    static constexpr float kMorphStep = 0.00005f;
    static constexpr float kDecibelStep = 0.0005f;
    static constexpr float kResonanceStep = 0.0005f;
    static constexpr float kResonanceScale = 8.7f;
    // log2(10) / 20: decibels to octaves of gain.
    static constexpr float kDecibelToLog2 = 0.1660964f;
    // Modulated drive stays above zero, so the characters' compensation 1/drive
    // stays finite.
    static constexpr float kMinDrive = 1e-6f;

    // The only allocation: the CV and record buffers, zeroed.
    Modulator() : cv_(kCapacity), records_(kCapacity) {}

    ModulatorKind kind() const { return kind_; }
    // Oscillator phase in cycles, in [0, 1).
    double phase() const { return phase_; }
    float increment() const { return increment_; }
    float envelope() const { return env_; }

    // Stores the sub-block's configuration. The phase, the envelope level and
    // the buffers carry on.
    void set_modulator(const ModulatorSource& source, const Targets& base, const Targets& depth, float amount) {
        base_ = base;
        depth_ = depth;
        amount_ = amount;
        kind_ = source.kind;
        switch (source.kind) {
            case ModulatorKind::Envelope:
            case ModulatorKind::EnvelopeExt:
                env_coeff_ = {zorvik_dsp::lp1_coeff(source.attack), zorvik_dsp::lp1_coeff(source.release)};
                break;
            case ModulatorKind::AudioRate: break;
            default: increment_ = source.increment; break;
        }
    }

    // Locks the phase to a song position counted in oversampled samples. The
    // phase is kept in double precision and wrapped with floor, so negative
    // positions (pre-roll) and positions far into a song give the right phase.
    void override_clock(int64_t position) { phase_ = wrap(double(position) * double(increment_)); }

    // Advances the phase over n oversampled samples (a silent sub-block).
    void advance_clock(uint64_t n) { phase_ = wrap(phase_ + double(n) * double(increment_)); }

    // One CV per oversampled sample of the block, then one record per sample
    // through the cache. main is the oversampled main block (all channels),
    // sidechain the oversampled mono sidechain; build(const Targets&) returns a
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
    // Records of the last run, one per oversampled sample.
    std::span<const Record> query_records() const { return records_.span().first(len_); }
    // Records built (not copied) in the last run.
    uint64_t query_computes() const { return computes_; }

    // The targets at CV t: cutoff and drive and gain move exponentially (octaves
    // and decibels per unit of CV), resonance and morph linearly; all but the
    // cyclic morph are clamped to their ranges.
    Targets apply(float t) const {
        Targets m = base_;
        m.cutoff = clamp(base_.cutoff * std::exp2(t * depth_.cutoff), 2.0f, 48000.0f);
        m.resonance = clamp(base_.resonance + t * depth_.resonance, 0.0f, 1.0f);
        m.morph = base_.morph + t * depth_.morph;
        m.drive = clamp(base_.drive * std::exp2(t * depth_.drive * kDecibelToLog2), kMinDrive, 128.0f);
        m.gain = clamp(base_.gain * std::exp2(t * depth_.gain * kDecibelToLog2), 0.0f, 512.0f);
        return m;
    }

private:
    // NaN gives lo.
    static float clamp(float x, float lo, float hi) { return std::fmin(std::fmax(x, lo), hi); }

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
            case ModulatorKind::Sine:
                for (float& v : cv) {
                    v = amount * (0.5f + 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * phase_f32()));
                    step_phase();
                }
                break;
            case ModulatorKind::Triangle:
                for (float& v : cv) {
                    v = amount * (1.0f - 2.0f * std::fabs(phase_f32() - 0.5f));
                    step_phase();
                }
                break;
            case ModulatorKind::Saw:
                for (float& v : cv) {
                    step_phase();
                    const float p = phase_f32();
                    v = amount * (0.5f * (2.0f * p - 1.0f - zorvik_dsp::step_residual(p / dt)) + 0.5f);
                }
                break;
            case ModulatorKind::Square:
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
            case ModulatorKind::Envelope: {
                // The magnitude of the channel mean of the block being filtered.
                const float count = float(std::max<std::size_t>(main.channels(), 1));
                for (std::size_t i = 0; i < cv.size(); ++i) {
                    float h = 0.0f;
                    for (std::size_t c = 0; c < main.channels(); ++c) h += main.get_channel(c)[i];
                    env_ = zorvik_dsp::lp1_ar(env_, std::fabs(h), env_coeff_);
                    cv[i] = env_ * amount / count;
                }
                break;
            }
            case ModulatorKind::EnvelopeExt: {
                const auto sc = need(sidechain, cv.size());
                for (std::size_t i = 0; i < cv.size(); ++i) {
                    env_ = zorvik_dsp::lp1_ar(env_, std::fabs(sc[i]), env_coeff_);
                    cv[i] = env_ * amount;
                }
                break;
            }
            case ModulatorKind::AudioRate: {
                const auto sc = need(sidechain, cv.size());
                for (std::size_t i = 0; i < cv.size(); ++i) cv[i] = sc[i] * amount;
                break;
            }
        }
    }

    // Record i is a copy of record i − 1 while the CV stays inside the range
    // [lo, hi) in which no target moves by an audible step since the last
    // build; otherwise it is built afresh and the range re-centred on its CV.
    // The range starts empty, so every run builds its first record. A target
    // with zero depth does not move and sets no bound; a non-finite CV never
    // matches.
    template <class Builder>
    void fill_records(std::span<const float> cv, Builder& build) {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        float lo = kInf;
        float hi = -kInf;
        computes_ = 0;
        Record* records = records_.data();
        for (std::size_t i = 0; i < cv.size(); ++i) {
            const float t = cv[i];
            if (lo <= t && t < hi && std::isfinite(t)) {
                records[i] = records[i - 1];
                continue;
            }
            const Targets m = apply(t);
            records[i] = build(m);
            ++computes_;
            lo = -kInf;
            hi = kInf;
            const auto bound = [&](float half_width) {
                lo = std::fmax(lo, t - half_width);
                hi = std::fmin(hi, t + half_width);
            };
            if (depth_.resonance != 0.0f)
                bound(kResonanceStep / std::fabs(kResonanceScale * depth_.resonance / (1.0f - m.resonance)));
            if (depth_.cutoff != 0.0f) bound(kCutoffStep / std::fabs(depth_.cutoff));
            if (depth_.morph != 0.0f) bound(kMorphStep / std::fabs(depth_.morph));
            if (depth_.drive != 0.0f) bound(kDecibelStep / std::fabs(depth_.drive));
            if (depth_.gain != 0.0f) bound(kDecibelStep / std::fabs(depth_.gain));
        }
    }

    zorvik_dsp::AlignedArray<float> cv_;
    zorvik_dsp::AlignedArray<Record> records_;
    std::size_t len_ = 0;
    uint64_t computes_ = 0;
    Targets depth_{};
    Targets base_{};
    float amount_ = 0.0f;
    double phase_ = 0.0;
    // A whole cycle per sample leaves the phase in place until configured.
    float increment_ = 1.0f;
    float env_ = 0.0f;
    std::array<float, 2> env_coeff_{};
    ModulatorKind kind_ = ModulatorKind::Sine;
};

}  // namespace pemrix::dsp
