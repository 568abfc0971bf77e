/*
 * A fake plug-in for the framework's host wrappers, whose calls report into one process-wide probe
 * that tests read and reset. FakePlugin owns four FakeParams and publishes them through the probe.
 * Its process doubles the main channels and records block length, the flush-to-zero state, the
 * gain and the sidechain's sum. FakeEditor and FakeWindow keep the host's edit context, count open
 * windows and log visibility and parameter notices. Probe::op records lifecycle calls and, while
 * hold is set, parks the caller, so a test can keep the plug-in busy inside a call.
 */
#include "fake_plugin.h"

#include <xmmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace fake {

// Restores each recorded field to its starting value under the lock; resetting context drops the
// probe's share of the edit context. params is left as it is.
void Probe::clear() {
    std::lock_guard g(mutex);
    ops.clear();
    notices.clear();
    with_editor = true;
    ftz_seen = false;
    aux_channels = 0;
    aux_abs_sum = -1.0f;
    gain_seen = -1.0f;
    process_calls = 0;
    longest_block = 0;
    jumps = 0;
    glides = 0;
    tail = kTail;
    hold = false;
    context.reset();
    windows = 0;
    shown.clear();
    scale = 1.0f;
}

// While hold is set the caller waits on released, which gives up the mutex, until another thread
// clears hold and notifies; holding tells the test the caller is parked.
void Probe::op(std::string text) {
    std::unique_lock g(mutex);
    ops.push_back(std::move(text));
    if (hold) {
        holding = true;
        released.wait(g, [this] { return !hold.load(); });
        holding = false;
    }
}

// Hands back the calls recorded so far and leaves the list empty, so each check sees only the
// calls since the last one.
std::vector<std::string> Probe::take_ops() {
    std::lock_guard g(mutex);
    return std::exchange(ops, {});
}

// Searches the set the last FakePlugin published, so a plug-in must have been created first; an
// unknown id throws.
framework::Param& Probe::param(std::string_view id) const {
    for (auto& e : params->param_map())
        if (e.id == id) return *e.param;
    throw std::out_of_range("no such parameter");
}

// One probe shared by the plug-in and the tests, created on first use.
Probe& probe() {
    static Probe p;
    return p;
}

namespace {

using framework::ParamKind;

// Shortest text that reads back to the same float, e.g. 44100 gives "44100" and 0.25 gives "0.25".
std::string number_text(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// plain = min + normalized * (max - min); stepped kinds snap to whole numbers.
class FakeParam final : public framework::Param {
public:
    FakeParam(ParamKind kind, std::string name, float min, float max, float def)
        : kind_(kind), name_(std::move(name)), min_(min), max_(max), def_(def), value_(def) {}

    ParamKind kind() const override { return kind_; }
    std::string_view name() const override { return name_; }
    // Float has no steps; the others count max minus min, so Steps (0..4) has 4.
    int32_t step_count() const override { return kind_ == ParamKind::Float ? 0 : int32_t(max_ - min_); }
    float plain() const override { return value_; }
    float default_plain() const override { return def_; }
    float normalized() const override { return preview_normalized(value_); }
    float default_normalized() const override { return preview_normalized(def_); }
    // The offset is added in normalized units, then clamped: On at 1 with offset -1 gives
    // preview_plain(0), which is 0.
    float modulated_plain() const override { return preview_plain(normalized() + mod_); }
    float modulated_normalized() const override { return preview_normalized(modulated_plain()); }
    // Clamps to the range before scaling, e.g. Steps plain 3 gives 3 / 4 = 0.75.
    float preview_normalized(float plain) const override {
        return (std::fmin(std::fmax(plain, min_), max_) - min_) / (max_ - min_);
    }
    float preview_plain(float n) const override {
        const float v = min_ + std::fmin(std::fmax(n, 0.0f), 1.0f) * (max_ - min_);
        return kind_ == ParamKind::Float ? v : std::round(v);
    }
    // Going through normalized and back clamps and snaps: 7 on Steps becomes 4. Non-finite input
    // leaves the value unchanged.
    bool set_plain(float plain) override {
        if (!std::isfinite(plain)) return false;
        value_ = preview_plain(preview_normalized(plain));
        return true;
    }
    bool set_normalized(float n) override {
        if (!std::isfinite(n)) return false;
        value_ = preview_plain(n);
        return true;
    }
    void set_modulation_offset(float offset) override { mod_ = offset; }
    // Steps at 0.75 reads "3 u".
    std::string normalized_to_text(float n, bool with_unit) const override {
        return number_text(preview_plain(n)) + (with_unit ? " u" : "");
    }
    // Text is a plain value; anything that does not start with a number, like "many", or is not
    // finite gives nothing.
    std::optional<float> text_to_normalized(std::string_view text) const override {
        float v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
        return preview_normalized(v);
    }
    // Counts each retarget as a jump or a glide for the tests.
    void smoother_retarget(float, bool jump) override { (jump ? probe().jumps : probe().glides)++; }

private:
    ParamKind kind_;
    std::string name_;
    float min_, max_, def_;
    std::atomic<float> value_;
    std::atomic<float> mod_{0.0f};
};

class FakeParams final : public framework::ParameterSet {
public:
    // Gain's default 1 in 0..10 is 0.1 normalized.
    FakeParam gain{ParamKind::Float, "Gain", 0.0f, 10.0f, 1.0f};
    FakeParam steps{ParamKind::Int, "Steps", 0.0f, 4.0f, 2.0f};
    FakeParam mode{ParamKind::Enum, "Mode", 0.0f, 2.0f, 0.0f};
    FakeParam on{ParamKind::Bool, "On", 0.0f, 1.0f, 1.0f};

    // The entries need mutable pointers, hence the const_cast; their order is the parameters'
    // index order.
    std::vector<framework::ParamEntry> param_map() const override {
        auto* self = const_cast<FakeParams*>(this);
        return {{"gain", &self->gain, ""}, {"steps", &self->steps, ""}, {"mode", &self->mode, ""}, {"on", &self->on, ""}};
    }
};

class FakeWindow final : public framework::EditorHandle {
public:
    FakeWindow() { probe().windows++; }
    ~FakeWindow() override { probe().windows--; }
    void set_visible(bool visible) override {
        std::lock_guard g(probe().mutex);
        probe().shown.push_back(visible);
    }
};

class FakeEditor final : public framework::HostEditor {
public:
    std::unique_ptr<framework::EditorHandle> spawn(const framework::ParentWindow& parent,
                                                   std::shared_ptr<framework::HostEditContext> context) override {
        // A zero parent gets no window; otherwise the probe keeps the context so tests can make
        // edits as the editor would.
        if (parent.x11_window == 0) return nullptr;
        probe().context = std::move(context);
        return std::make_unique<FakeWindow>();
    }
    std::pair<uint32_t, uint32_t> size() const override { return {320, 200}; }
    bool set_scale_factor(float factor) override {
        probe().scale = factor;
        return true;
    }
    void param_value_changed(std::string_view id, float normalized) override {
        note("value " + std::string(id) + " " + number_text(normalized));
    }
    void param_modulation_changed(std::string_view id, float offset) override {
        note("mod " + std::string(id) + " " + number_text(offset));
    }
    void param_values_changed() override { note("all"); }

private:
    static void note(std::string text) {
        std::lock_guard g(probe().mutex);
        probe().notices.push_back(std::move(text));
    }
};

class FakePlugin final : public framework::HostPlugin {
public:
    // Publishes the set for Probe::param.
    FakePlugin() { probe().params = params_.get(); }
    std::shared_ptr<framework::ParameterSet> params() override { return params_; }
    std::unique_ptr<framework::HostEditor> editor(framework::TaskExecutor) override {
        return probe().with_editor ? std::make_unique<FakeEditor>() : nullptr;
    }
    bool initialize(const framework::AudioLayout& layout, const framework::BufferConfig& config) override {
        // Records the rate and main input count, e.g. "initialize 44100 2".
        probe().op("initialize " + number_text(config.sample_rate) + " " + std::to_string(layout.main_inputs));
        return true;
    }
    void reset() override { probe().op("reset"); }
    void deactivate() override { probe().op("deactivate"); }
    framework::ProcessStatus process(framework::AudioBuffers& b, const framework::ProcessContext&) override {
        ++probe().process_calls;
        probe().longest_block = std::max<uint32_t>(probe().longest_block, b.frames);
        // 0x8000 is MXCSR's flush-to-zero bit.
        probe().ftz_seen = (_mm_getcsr() & 0x8000) != 0;
        probe().gain_seen = params_->gain.plain();
        float sum = 0.0f;
        for (uint32_t c = 0; c < b.aux_channels; ++c)
            for (uint32_t n = 0; n < b.frames; ++n) sum += std::fabs(b.aux[c][n]);
        probe().aux_channels = b.aux_channels;
        probe().aux_abs_sum = sum;
        // In place: tests expect each output sample to be twice its input.
        for (uint32_t c = 0; c < b.channels; ++c)
            for (uint32_t n = 0; n < b.frames; ++n) b.main[c][n] *= 2.0f;
        return framework::ProcessStatus::Normal;
    }
    uint32_t tail_samples() const override { return probe().tail; }

private:
    std::shared_ptr<FakeParams> params_ = std::make_shared<FakeParams>();
};

}  // namespace
}  // namespace fake

namespace framework {

const PluginInfo& plugin_info() {
    // The host reads the feature list up to its null entry.
    static constexpr const char* features[] = {"audio-effect", nullptr};
    static const PluginInfo info{"test.fake", "fake", "tester", "0.1", "a fake", "https://example.org", "a@example.org",
                                 features, "Fx"};
    return info;
}

// Each call builds a fresh plug-in, which republishes its own parameters to the probe.
std::unique_ptr<HostPlugin> create_plugin() { return std::make_unique<fake::FakePlugin>(); }

}  // namespace framework
