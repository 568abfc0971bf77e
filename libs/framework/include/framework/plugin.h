#pragma once
// The interfaces between the host-facing wrappers (CLAP, VST3) and a plug-in.
// The plug-in implements HostPlugin and ParameterSet (and, for its editor,
// HostEditor); the wrappers implement HostEditContext.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/layout.h"
#include "framework/param.h"

namespace framework {

// Identity constants a plug-in library supplies (defined once by the plug-in).
struct PluginInfo {
    const char* id;           // CLAP id; its bytes, zero-filled to 16, are the VST3 class id
    const char* name;
    const char* vendor;
    const char* version;
    const char* description;
    const char* url;          // product page
    const char* email;        // contact address
    const char* const* clap_features;  // null-terminated
    const char* vst3_subcategories;
};

struct BufferConfig {
    float sample_rate = 0.0f;
    uint32_t min_frames = 0;
    uint32_t max_frames = 0;
};

struct Transport {
    bool playing = false;
    std::optional<double> tempo;        // beats per minute
    std::optional<int64_t> pos_samples; // song position of the block's first sample
    std::optional<double> pos_beats;    // song position in quarter notes
    float sample_rate = 0.0f;
};

struct ProcessContext {
    Transport transport;
};

// The main buffer is processed in place: on entry it holds the input, on
// return the output. The wrappers copy separate input buffers into the output
// first. The sidechain is always present: an unconnected host port reads as
// zeros (a buffer the wrapper allocated at activation).
struct AudioBuffers {
    float* const* main = nullptr;
    uint32_t channels = 0;
    uint32_t frames = 0;
    const float* const* aux = nullptr;
    uint32_t aux_channels = 0;
};

enum class ProcessStatus { Normal, Error };

// A tail of this length says the output may go on sounding for ever after
// the input falls silent (a self-oscillating filter, a feedback loop).
inline constexpr uint32_t kInfiniteTail = UINT32_MAX;

// id text, parameter, group (always empty here)
struct ParamEntry {
    std::string id;
    Param* param;
    std::string group;
};

class ParameterSet {
public:
    virtual ~ParameterSet() = default;
    // Declaration order; the pointers live as long as the set.
    virtual std::vector<ParamEntry> param_map() const = 0;
    virtual std::vector<std::pair<std::string, std::string>> serialize_fields() const { return {}; }
    virtual void deserialize_fields(const std::vector<std::pair<std::string, std::string>>&) {}
};

// What the wrapper hands an open editor. Calls may come from the editor's own
// thread; the wrapper forwards them to the host on the thread it requires.
class HostEditContext {
public:
    virtual ~HostEditContext() = default;
    virtual bool request_resize() = 0;
    virtual void begin_set_parameter(const Param& param) = 0;
    virtual void set_parameter_normalized(const Param& param, float normalized) = 0;
    virtual void end_set_parameter(const Param& param) = 0;
};

// The parent window the host gives: an X11 window id on Linux, an NSView on macOS.
struct ParentWindow {
    enum class Api { X11, Cocoa } api = Api::X11;
    uint64_t x11_window = 0;
    void* cocoa_view = nullptr;
};

// An open editor window; destroying it closes the window.
class EditorHandle {
public:
    virtual ~EditorHandle() = default;
    // The host shows or hides the window it keeps; a hidden editor need not
    // draw. A window opens shown.
    virtual void set_visible(bool visible) = 0;
};

class HostEditor {
public:
    virtual ~HostEditor() = default;
    // Opens the editor inside parent; null when the window or its GL context
    // cannot be had (the reason is logged).
    virtual std::unique_ptr<EditorHandle> spawn(const ParentWindow& parent,
                                                std::shared_ptr<HostEditContext> context) = 0;
    // Size in logical units as hosts are told.
    virtual std::pair<uint32_t, uint32_t> size() const = 0;
    // False when the platform does not use host scale factors.
    virtual bool set_scale_factor(float factor) = 0;
    virtual void param_value_changed(std::string_view id, float normalized) = 0;
    virtual void param_modulation_changed(std::string_view id, float modulation_offset) = 0;
    virtual void param_values_changed() = 0;
};

// Handle of the framework's background task thread; the plug-in may ignore it.
struct TaskExecutor {};

class HostPlugin {
public:
    virtual ~HostPlugin() = default;
    virtual std::shared_ptr<ParameterSet> params() = 0;
    virtual std::unique_ptr<HostEditor> editor(TaskExecutor executor) = 0;  // may be null
    virtual bool initialize(const AudioLayout& layout, const BufferConfig& config) = 0;
    virtual void reset() = 0;
    virtual void deactivate() = 0;
    virtual ProcessStatus process(AudioBuffers& buffers, const ProcessContext& context) = 0;
    // Samples the output may go on sounding after the input falls silent, or
    // kInfiniteTail: hosts that stop calling a plug-in once its input has been
    // silent this long cut whatever it still plays. Asked on any thread without
    // the plug-in lock, so the answer reads nothing the audio path writes; the
    // wrappers never tell hosts it changed, so it stays the same for the
    // instance's life.
    virtual uint32_t tail_samples() const = 0;
};

// Defined by the plug-in library: its identity and a new instance.
const PluginInfo& plugin_info();
std::unique_ptr<HostPlugin> create_plugin();

}  // namespace framework
