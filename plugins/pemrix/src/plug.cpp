#include "plug.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ui/ui.h"
#include "zorvik/gui/editor.h"
#include "zorvik/harness/harness.h"
#include "zorvik_simd/dispatch.h"

namespace pemrix {

namespace {

// Sub-block lengths: short while a main filter setting glides, medium while
// a modulation setting or the mix does, long once everything has settled.
constexpr uint32_t kGlideBlock = 2;
constexpr uint32_t kModGlideBlock = 8;
constexpr uint32_t kSettledBlock = 128;
static_assert(kSettledBlock <= dsp::kMaxSubBlock);

constexpr float kDefaultTempo = 120.0f;

// The parameter's variant; an index past the last variant reads as the first.
template <class E>
E variant(const framework::EnumParam<E>& p) {
    const int32_t i = p.index();
    return i >= 0 && std::size_t(i) < p.variants().size() ? static_cast<E>(i) : E{};
}

uint32_t capture_mode(const PlugParams& p) { return uint32_t(variant(p.channel)); }

// Steps every smoother over the n samples of a sub-block starting `offset`
// samples into the call, and reads what the sub-block runs with.
dsp::BlockSettings next_settings(PlugParams& p, uint32_t n, float tempo, const framework::Transport& transport,
                                 std::size_t offset) {
    dsp::BlockSettings s;
    const float mod_freq = p.mod_freq.smoothed.next_step(n);
    const float sixteenths = std::round(p.mod_sync.smoothed.next_step(n));
    s.mix = p.mix.smoothed.next_step(n);
    s.resonance = p.resonance.smoothed.next_step(n);
    s.cutoff = p.cutoff.smoothed.next_step(n);
    s.filter_type = p.filter_type.smoothed.next_step(n);
    s.drive = p.drive.smoothed.next_step(n);
    s.gain = p.gain.smoothed.next_step(n);
    s.drive_mod = p.drive_mod.smoothed.next_step(n);
    s.cutoff_mod = p.cutoff_mod.smoothed.next_step(n);
    s.gain_mod = p.gain_mod.smoothed.next_step(n);
    s.filter_type_mod = p.filter_type_mod.smoothed.next_step(n);
    s.resonance_mod = p.resonance_mod.smoothed.next_step(n);
    s.mod_attack = p.mod_attack.smoothed.next_step(n);
    s.mod_release = p.mod_release.smoothed.next_step(n);
    s.mod_amount = p.mod_amount.smoothed.next_step(n);

    s.mod_type = variant(p.mod_type);
    s.channel = variant(p.channel);
    s.distortion = variant(p.distortion);
    s.quality = variant(p.quality);
    s.safety = p.safety.value();

    // Synced: the setting counts sixteenth notes per cycle, and a beat
    // (four sixteenths) lasts 60 / tempo seconds, so rate = tempo / (15 m).
    const bool synced = p.mod_sync.value() > 0;
    s.mod_rate = synced ? tempo / (15.0f * std::max(sixteenths, 1.0f)) : mod_freq;
    if (synced && transport.playing && transport.pos_samples) {
        int64_t at = 0;
        // A song cannot run past the 64-bit count; such a position stays at its end.
        if (__builtin_add_overflow(*transport.pos_samples, int64_t(offset), &at)) at = INT64_MAX;
        s.position = at;
    }
    return s;
}

}  // namespace

uint32_t sub_block_length(const PlugParams& p) {
    const auto smoothing = [](auto&... params) { return (params.smoothed.is_smoothing() || ...); };
    if (smoothing(p.cutoff, p.resonance, p.filter_type, p.drive, p.gain)) return kGlideBlock;
    if (smoothing(p.cutoff_mod, p.resonance_mod, p.filter_type_mod, p.drive_mod, p.gain_mod, p.mix, p.mod_amount,
                  p.mod_freq, p.mod_attack, p.mod_release))
        return kModGlideBlock;
    return kSettledBlock;
}

PlugShared::PlugShared() {
    // Once per process: the support state and the crash handler.
    const framework::PluginInfo& info = framework::plugin_info();
    zorvik::harness::__init_harness(info.name, info.version);
}

Plug::Plug() : shared_(std::make_shared<PlugShared>()) {}

std::unique_ptr<framework::HostEditor> Plug::editor(framework::TaskExecutor) {
    return std::make_unique<zorvik::gui::EditorImpl>(
        shared_->editor_state.open([shared = shared_] { return ui::ui(shared); }));
}

bool Plug::initialize(const framework::AudioLayout& layout, const framework::BufferConfig& config) {
    dsp_.init(layout.main_inputs, config.sample_rate);
    return true;
}

void Plug::reset() { dsp_.reset(); }

void Plug::deactivate() { reset(); }

// At full resonance (set, or reached through its modulation) the ladder
// oscillates on its own for as long as it runs, so no finite tail covers
// every setting, and one that followed the settings would have to be
// restated to the host at each change. Running on costs almost nothing:
// once the ring has died away, a silent sub-block skips the filter and only
// moves the modulator's clock on.
uint32_t Plug::tail_samples() const { return framework::kInfiniteTail; }

framework::ProcessStatus Plug::process(framework::AudioBuffers& buffers, const framework::ProcessContext& context) {
    // Before activation, or wider than the engine was prepared for: the audio passes.
    if (buffers.channels > dsp_.channel_count()) return framework::ProcessStatus::Normal;

    PlugShared& shared = *shared_;
    PlugParams& p = shared.params;
    const zorvik::gui::EditorState& editor = shared.editor_state;
    const std::size_t frames = buffers.frames;
    const std::span<float* const> main(buffers.main, buffers.main ? buffers.channels : 0);
    const std::span<const float* const> main_in(main.data(), main.size());
    const std::span<const float* const> side(buffers.aux, buffers.aux ? buffers.aux_channels : 0);

    const uint32_t length = sub_block_length(p);
    const float tempo = context.transport.tempo ? float(*context.transport.tempo) : kDefaultTempo;
    if (editor.is_open()) copy_visualizer(main_in, frames, input_, capture_mode(p));

    bool active = false;
    if (!main.empty()) {
        zorvik_simd::dispatch::dispatch([&](auto level) {
            constexpr unsigned registers = zorvik_simd::dispatch::vector_registers(decltype(level)::value);
            for (std::size_t start = 0; start < frames; start += length) {
                const auto n = uint32_t(std::min<std::size_t>(length, frames - start));
                dsp::BlockSettings s = next_settings(p, n, tempo, context.transport, start);
                s.capture = editor.is_open();
                active |= dsp_.template run<registers>(dsp::ChannelBlock(main, start, n),
                                                       dsp::ChannelBlockRef(side, start, n), s);
                if (editor.is_open()) modulation_.push_slice(dsp_.modulator_data());
            }
        });
    }

    if (editor.is_open()) {
        copy_visualizer(main_in, frames, output_, capture_mode(p));
        auto slot = shared.visualizer.write();
        slot->input.copy_from(input_);
        slot->output.copy_from(output_);
        slot->modulation.copy_from(modulation_);
        slot->modulator_computes = dsp_.modulator_computes();
        slot->sample_rate = context.transport.sample_rate;
        slot->limiter_reduction = dsp_.limiter_reduction();
        // Every slot gets the newest time, not only the one written last.
        if (active) last_active_ = std::chrono::steady_clock::now();
        slot->timestamp = last_active_;
    }
    return framework::ProcessStatus::Normal;
}

}  // namespace pemrix
