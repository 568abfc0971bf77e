#pragma once
// What the CLAP and the VST3 wrapper share for one plug-in instance: the
// plug-in object behind its lock, the active flag and layout, the sidechain
// stand-in, the parameter index by host id, and the state transport.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/plugin.h"

namespace framework {

// The largest channel count of any layout.
inline constexpr uint32_t kMaxChannels = 8;
// A stored state larger than this is refused before anything is allocated.
inline constexpr uint64_t kMaxStateBytes = uint64_t(16) << 20;

// One block as a host hands it. Input and output channels may be the same
// buffers (in place) or separate ones; any pointer may be missing.
struct HostBlock {
    const float* const* inputs = nullptr;
    uint32_t input_channels = 0;
    float* const* outputs = nullptr;
    uint32_t output_channels = 0;
    const float* const* aux = nullptr;
    uint32_t aux_channels = 0;
    uint32_t frames = 0;
};

struct HostParam {
    uint32_t hash;  // the id hosts see
    std::string id;
    Param* param;
};

class Instance {
public:
    Instance();
    ~Instance();

    // Parameters in declaration order, and lookup by host id (no allocation).
    const std::vector<HostParam>& params() const { return params_; }
    const HostParam* find(uint32_t hash) const;

    HostEditor* editor() const { return editor_.get(); }
    // Any thread, without the lock (see HostPlugin::tail_samples).
    uint32_t tail_samples() const { return plugin_->tail_samples(); }

    uint32_t layout_index() const { return layout_index_.load(std::memory_order_acquire); }
    const AudioLayout& layout() const { return kLayouts[layout_index()]; }
    // Refused while active or for an index past the last layout.
    bool select_layout(uint32_t index);

    bool is_active() const { return active_.load(std::memory_order_acquire); }
    // Fails for a sample rate that is not finite and positive in single
    // precision, or when the plug-in refuses. Allocates everything the audio
    // path will use, the same whatever the host's largest block.
    bool activate(double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void deactivate();
    void reset();
    // Resets unless the plug-in is busy at this moment.
    void try_reset();

    // Audio thread. Copies separate inputs to the outputs, then runs the
    // plug-in in place with flush-to-zero set. When the plug-in lock is
    // held elsewhere, or the instance is inactive, the block passes through.
    ProcessStatus process(const HostBlock& block, const Transport& transport);

    std::optional<std::string> save_state() const;
    // Parses and applies a document; re-initialises the plug-in when active.
    bool load_state(std::string_view document);

private:
    std::unique_ptr<HostPlugin> plugin_;
    std::shared_ptr<ParameterSet> param_set_;
    std::unique_ptr<HostEditor> editor_;
    std::vector<HostParam> params_;
    std::vector<uint32_t> by_hash_;  // indices into params_, sorted by hash

    std::mutex lock_;  // around every call into the plug-in object
    std::atomic<bool> active_{false};
    std::atomic<uint32_t> layout_index_{0};
    BufferConfig config_{};

    // Audio-thread scratch, allocated at activation: zeros for a missing
    // sidechain, as long as the longest piece a block is cut into.
    std::vector<float> zeros_;
    std::array<float*, kMaxChannels> main_{};
    std::array<const float*, kMaxChannels> aux_{};
};

}  // namespace framework
