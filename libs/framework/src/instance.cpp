#include "instance.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/log.h"
#include "framework/state.h"

namespace framework {
namespace {

// Denormal results are flushed to zero while the plug-in runs; the host's own
// mode is restored afterwards.
class FlushToZero {
public:
    static constexpr unsigned kFtz = 0x8000;
    FlushToZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFtz); }
    ~FlushToZero() { _mm_setcsr(saved_); }
    FlushToZero(const FlushToZero&) = delete;
    FlushToZero& operator=(const FlushToZero&) = delete;

private:
    unsigned saved_;
};

// The longest piece the plug-in is handed at once, whatever the host's
// largest block: the scratch stays this size, and longer blocks run in pieces.
constexpr uint32_t kMaxPieceFrames = 4096;

}  // namespace

Instance::Instance()
    : plugin_(create_plugin()), param_set_(plugin_->params()), editor_(plugin_->editor(TaskExecutor{})) {
    for (auto& e : param_set_->param_map()) params_.push_back({param_hash(e.id), e.id, e.param});
    by_hash_.resize(params_.size());
    for (uint32_t i = 0; i < by_hash_.size(); ++i) by_hash_[i] = i;
    std::sort(by_hash_.begin(), by_hash_.end(),
              [this](uint32_t a, uint32_t b) { return params_[a].hash < params_[b].hash; });
}

Instance::~Instance() {
    editor_.reset();
    plugin_.reset();
}

const HostParam* Instance::find(uint32_t hash) const {
    auto it = std::lower_bound(by_hash_.begin(), by_hash_.end(), hash,
                               [this](uint32_t i, uint32_t h) { return params_[i].hash < h; });
    if (it == by_hash_.end() || params_[*it].hash != hash) return nullptr;
    return &params_[*it];
}

bool Instance::select_layout(uint32_t index) {
    if (index >= kLayouts.size() || is_active()) return false;
    layout_index_.store(index, std::memory_order_release);
    return true;
}

bool Instance::activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    // The engine runs at the single-precision rate, so that is the one checked:
    // a tiny rate is zero there, and a subnormal one has no finite period.
    const float rate = float(sample_rate);
    if (!std::isnormal(rate) || rate < 0.0f) {
        log(LogLevel::Error, "activation refused: the sample rate is not a positive finite number");
        return false;
    }
    const uint32_t piece = max_frames == 0 ? kMaxPieceFrames : std::min(max_frames, kMaxPieceFrames);
    std::lock_guard guard(lock_);
    zeros_.assign(piece, 0.0f);
    config_ = {rate, std::min(min_frames, piece), piece};
    if (!plugin_->initialize(layout(), config_)) return false;
    for (auto& p : params_) p.param->smoother_retarget(config_.sample_rate, true);
    active_.store(true, std::memory_order_release);
    return true;
}

void Instance::deactivate() {
    std::lock_guard guard(lock_);
    if (!active_.exchange(false)) return;
    plugin_->deactivate();
}

void Instance::reset() {
    std::lock_guard guard(lock_);
    plugin_->reset();
}

void Instance::try_reset() {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (guard.owns_lock()) plugin_->reset();
}

ProcessStatus Instance::process(const HostBlock& block, const Transport& transport) {
    const uint32_t channels = layout().main_outputs;
    // A call without samples carries no audio, but the plug-in still runs it
    // (hosts send them to deliver parameter changes; an open editor still
    // gets its capture).
    if (block.frames > 0) {
        if (block.outputs == nullptr) return ProcessStatus::Normal;
        const size_t bytes = size_t(block.frames) * sizeof(float);
        bool complete = block.output_channels >= channels;
        for (uint32_t c = 0; c < block.output_channels; ++c) {
            float* out = block.outputs[c];
            if (out == nullptr) {
                complete = complete && c >= channels;
                continue;
            }
            const float* in = (block.inputs && c < block.input_channels) ? block.inputs[c] : nullptr;
            if (in == nullptr)
                std::memset(out, 0, bytes);
            else if (in != out)
                std::memmove(out, in, bytes);
        }
        if (!complete) return ProcessStatus::Normal;
    }

    // Deactivation happens under the lock, so the active flag is read inside it.
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || !is_active()) return ProcessStatus::Normal;
    FlushToZero ftz;
    for (auto& p : params_) p.param->smoother_retarget(config_.sample_rate, false);

    ProcessContext context{transport};
    context.transport.sample_rate = config_.sample_rate;
    const uint32_t chunk = uint32_t(zeros_.size());
    ProcessStatus status = ProcessStatus::Normal;
    uint32_t offset = 0;
    do {
        const uint32_t frames = std::min(chunk, block.frames - offset);
        for (uint32_t c = 0; c < channels; ++c) {
            // Without samples the pointers are never read; the scratch stands in.
            main_[c] = block.frames > 0 ? block.outputs[c] + offset : zeros_.data();
            const float* aux = (block.aux && c < block.aux_channels) ? block.aux[c] : nullptr;
            aux_[c] = aux && block.frames > 0 ? aux + offset : zeros_.data();
        }
        AudioBuffers buffers{main_.data(), channels, frames, aux_.data(), layout().aux_inputs};
        if (plugin_->process(buffers, context) == ProcessStatus::Error) status = ProcessStatus::Error;
        if (auto& at = context.transport.pos_samples; at && __builtin_add_overflow(*at, int64_t(frames), &*at))
            *at = INT64_MAX;  // a song cannot run past the 64-bit count
        if (context.transport.pos_beats && context.transport.tempo)
            *context.transport.pos_beats += double(frames) / config_.sample_rate * *context.transport.tempo / 60.0;
        offset += frames;
    } while (offset < block.frames);
    return status;
}

std::optional<std::string> Instance::save_state() const {
    return framework::save_state(*param_set_, plugin_info().version);
}

bool Instance::load_state(std::string_view document) {
    auto doc = parse_state(document);
    if (!doc) {
        log(LogLevel::Warn, "state refused: the document does not parse");
        return false;
    }
    apply_state(*param_set_, *doc);
    if (is_active()) {
        std::lock_guard guard(lock_);
        for (auto& p : params_) p.param->smoother_retarget(config_.sample_rate, true);
        plugin_->initialize(layout(), config_);
        plugin_->reset();
    }
    if (editor_) editor_->param_values_changed();
    return true;
}

}  // namespace framework
