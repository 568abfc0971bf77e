/*
 * Declares, as plain structs of data and function pointers, the records that a plug-in and a host
 * pass to each other. The entry point leads to the factory and the factory to a Plugin.
 * Plugin::get_extension and Host::get_extension return the extension tables named by the kExt
 * strings. Each audio block arrives through Process, and events are read from InputEvents by
 * index; each event begins with an EventHeader whose size and type say how to read the rest.
 * Adding, removing or reordering a field breaks the build through the asserts at the end.
 */
#pragma once
// The CLAP 1.1.8 binary interface as plug-ins and hosts exchange it on x86-64
// Linux: plain C records of function pointers. Declared here from the published
// interface description; the size and offset checks at the end pin the layout.
#include <cstddef>
#include <cstdint>

namespace framework::clap {

using ClapId = uint32_t;
inline constexpr ClapId kInvalidId = 0xffffffffu;
// Length of the fixed char arrays for names; with a 4-byte id in front, it puts
// AudioPortInfo::flags at 4 + 256 = 260.
inline constexpr uint32_t kNameSize = 256;
// Length of ParamInfo::module: name ends at 16 + 256 = 272, and module ends at 272 + 1024 = 1296,
// where min_value begins.
inline constexpr uint32_t kPathSize = 1024;

// Twelve bytes with 4-byte alignment, so a pointer after it starts at 16, as in PluginEntry and
// Host.
struct Version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
inline constexpr Version kVersion{1, 1, 8};

struct Host;
struct Plugin;

// What the plug-in file exports. In CLAP, init is called with the file's path before get_factory,
// and deinit after the last use.
struct PluginEntry {
    Version clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};

// features points to a null-terminated list of strings; 16 bytes of version and padding plus nine
// pointers make 88.
struct PluginDescriptor {
    Version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;
};

// The id to pass to PluginEntry::get_factory to get a PluginFactory.
inline constexpr const char* kPluginFactoryId = "clap.plugin-factory";

// Each call takes the factory itself as its first argument, the C way of passing the object.
struct PluginFactory {
    uint32_t (*get_plugin_count)(const PluginFactory* factory);
    const PluginDescriptor* (*get_plugin_descriptor)(const PluginFactory* factory, uint32_t index);
    const Plugin* (*create_plugin)(const PluginFactory* factory, const Host* host, const char* plugin_id);
};

// The host's side, handed to create_plugin. get_extension returns the host's table for an id such
// as kExtGui, and the request_ calls ask the host to restart, to process or to call
// on_main_thread.
struct Host {
    Version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension)(const Host* host, const char* extension_id);
    void (*request_restart)(const Host* host);
    void (*request_process)(const Host* host);
    void (*request_callback)(const Host* host);
};

// ---- events ----

struct EventHeader {
    // Bytes of the whole event, header included, so a reader can check it before reading the
    // record as a wider type.
    uint32_t size;
    // Sample offset of the event within the current block.
    uint32_t time;
    // kCoreEventSpace for the types in EventType; in other spaces type has other meanings.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};
inline constexpr uint16_t kCoreEventSpace = 0;

// Values of EventHeader::type in the core space, which pick the record: 5 and 6 read as
// EventParamValue, 7 and 8 as EventParamGesture, and 9 as EventTransport.
enum EventType : uint16_t {
    kEventNoteOn = 0,
    kEventNoteOff = 1,
    kEventNoteChoke = 2,
    kEventNoteEnd = 3,
    kEventNoteExpression = 4,
    kEventParamValue = 5,
    kEventParamMod = 6,
    kEventParamGestureBegin = 7,
    kEventParamGestureEnd = 8,
    kEventTransport = 9,
    kEventMidi = 10,
    kEventMidiSysex = 11,
    kEventMidi2 = 12,
};

// param_id sits at 16, then 4 bytes of padding put cookie at 24. note_id, port_index, channel and
// key fill 32–41, and value is aligned up to 48, for 56 bytes in all.
struct EventParamValue {
    EventHeader header;
    ClapId param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};
// Same layout; `value` is the modulation amount.
using EventParamMod = EventParamValue;

// It has no pointer, so its alignment stays 4 and the size is 16 + 4 = 20 with no tail padding.
struct EventParamGesture {
    EventHeader header;
    ClapId param_id;
};

// Fixed-point song positions: value * 2^31.
inline constexpr int64_t kTimeFactor = int64_t(1) << 31;

// Bits of EventTransport::flags that say which fields carry data and what state playback is in.
enum TransportFlags : uint32_t {
    kTransportHasTempo = 1u << 0,
    kTransportHasBeatsTimeline = 1u << 1,
    kTransportHasSecondsTimeline = 1u << 2,
    kTransportHasTimeSignature = 1u << 3,
    kTransportIsPlaying = 1u << 4,
    kTransportIsRecording = 1u << 5,
    kTransportIsLoopActive = 1u << 6,
    kTransportIsWithinPreRoll = 1u << 7,
};

// flags at 16 leaves 4 bytes of padding before the first int64 at 24. bar_start ends at 96,
// bar_number fills 96–99 and the two time-signature fields 100–103, for 104 bytes.
struct EventTransport {
    EventHeader header;
    uint32_t flags;
    // In kTimeFactor units: beat 2.5 is stored as 2.5 · 2^31 = 5368709120.
    int64_t song_pos_beats;
    int64_t song_pos_seconds;
    double tempo;
    double tempo_inc;
    int64_t loop_start_beats;
    int64_t loop_end_beats;
    int64_t loop_start_seconds;
    int64_t loop_end_seconds;
    int64_t bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

// Events are read by index from 0 to size() − 1, each through its header.
struct InputEvents {
    void* ctx;
    uint32_t (*size)(const InputEvents* list);
    const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};

struct OutputEvents {
    void* ctx;
    // A false return means the list did not take the event.
    bool (*try_push)(const OutputEvents* list, const EventHeader* event);
};

// ---- process ----

struct AudioBuffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit i set means channel i holds one constant value for the whole block.
    uint64_t constant_mask;
};

// frames_count is followed by 4 bytes of padding, so transport sits at 16. The two counts fill
// 40–47 and the two event lists 48–63.
struct Process {
    int64_t steady_time;
    uint32_t frames_count;
    const EventTransport* transport;
    const AudioBuffer* audio_inputs;
    AudioBuffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const InputEvents* in_events;
    const OutputEvents* out_events;
};

// Return values of Plugin::process, which is declared to return int32_t.
enum ProcessStatus : int32_t {
    kProcessError = 0,
    kProcessContinue = 1,
    kProcessContinueIfNotQuiet = 2,
    kProcessTail = 3,
    kProcessSleep = 4,
};

// plugin_data is the plug-in's own pointer. In CLAP the host calls init, then activate with the
// sample rate and frame bounds, then start_processing and process; stop_processing, deactivate and
// destroy follow in reverse. process is the tenth pointer, at 9 · 8 = 72.
struct Plugin {
    const PluginDescriptor* desc;
    void* plugin_data;
    bool (*init)(const Plugin* plugin);
    void (*destroy)(const Plugin* plugin);
    bool (*activate)(const Plugin* plugin, double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void (*deactivate)(const Plugin* plugin);
    bool (*start_processing)(const Plugin* plugin);
    void (*stop_processing)(const Plugin* plugin);
    void (*reset)(const Plugin* plugin);
    int32_t (*process)(const Plugin* plugin, const Process* process);
    const void* (*get_extension)(const Plugin* plugin, const char* id);
    void (*on_main_thread)(const Plugin* plugin);
};

// ---- streams ----

struct InputStream {
    void* ctx;
    // Returns the number of bytes moved, 0 at the end of the stream and a negative value on error.
    int64_t (*read)(const InputStream* stream, void* buffer, uint64_t size);
};

struct OutputStream {
    void* ctx;
    int64_t (*write)(const OutputStream* stream, const void* buffer, uint64_t size);
};

// ---- extensions ----

inline constexpr const char* kExtAudioPorts = "clap.audio-ports";
inline constexpr const char* kExtAudioPortsConfig = "clap.audio-ports-config";
inline constexpr const char* kExtGui = "clap.gui";
inline constexpr const char* kExtLatency = "clap.latency";
inline constexpr const char* kExtNotePorts = "clap.note-ports";
inline constexpr const char* kExtParams = "clap.params";
// A draft id whose string carries the draft revision.
inline constexpr const char* kExtRemoteControls = "clap.remote-controls.draft/2";
inline constexpr const char* kExtRender = "clap.render";
inline constexpr const char* kExtState = "clap.state";
inline constexpr const char* kExtTail = "clap.tail";

// Values for AudioPortInfo::port_type and for the port types in AudioPortsConfig.
inline constexpr const char* kPortMono = "mono";
inline constexpr const char* kPortStereo = "stereo";

enum AudioPortFlags : uint32_t {
    kAudioPortIsMain = 1u << 0,
    kAudioPortSupports64Bits = 1u << 1,
    kAudioPortPrefers64Bits = 1u << 2,
    kAudioPortRequiresCommonSampleSize = 1u << 3,
};

// name ends at 260, where flags and channel_count begin. port_type is aligned up to 272 and
// in_place_pair sits at 280, with the size padded to 288.
struct AudioPortInfo {
    ClapId id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // kInvalidId when the port has no in-place partner.
    ClapId in_place_pair;
};

struct PluginAudioPorts {
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, AudioPortInfo* info);
};

// Each bool is followed by 3 bytes of padding: has_main_input sits at 268 and the next uint32 at
// 272.
struct AudioPortsConfig {
    ClapId id;
    char name[kNameSize];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};

struct PluginAudioPortsConfig {
    uint32_t (*count)(const Plugin* plugin);
    bool (*get)(const Plugin* plugin, uint32_t index, AudioPortsConfig* config);
    bool (*select)(const Plugin* plugin, ClapId config_id);
};

inline constexpr const char* kWindowApiX11 = "x11";

// api names the union member that holds the handle. On x86-64 Linux, unsigned long and pointers
// are 8 bytes, so the whole struct is 16.
struct Window {
    const char* api;
    union {
        unsigned long x11;
        void* cocoa;
        void* win32;
        void* ptr;
    };
};

// Three bools and one padding byte come before the first uint32, so it starts at 4 and the size is
// 12.
struct GuiResizeHints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

struct PluginGui {
    bool (*is_api_supported)(const Plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const Plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const Plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const Plugin* plugin);
    bool (*set_scale)(const Plugin* plugin, double scale);
    bool (*get_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const Plugin* plugin);
    bool (*get_resize_hints)(const Plugin* plugin, GuiResizeHints* hints);
    bool (*adjust_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const Plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const Plugin* plugin, const Window* window);
    bool (*set_transient)(const Plugin* plugin, const Window* window);
    void (*suggest_title)(const Plugin* plugin, const char* title);
    bool (*show)(const Plugin* plugin);
    bool (*hide)(const Plugin* plugin);
};

struct HostGui {
    void (*resize_hints_changed)(const Host* host);
    bool (*request_resize)(const Host* host, uint32_t width, uint32_t height);
    bool (*request_show)(const Host* host);
    bool (*request_hide)(const Host* host);
    void (*closed)(const Host* host, bool was_destroyed);
};

struct PluginLatency {
    uint32_t (*get)(const Plugin* plugin);
};

enum NoteDialect : uint32_t {
    kNoteDialectClap = 1u << 0,
    kNoteDialectMidi = 1u << 1,
    kNoteDialectMidiMpe = 1u << 2,
    kNoteDialectMidi2 = 1u << 3,
};

// It has no pointer, so name follows the three uint32 at 12, and the size 12 + 256 = 268 needs no
// padding.
struct NotePortInfo {
    ClapId id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[kNameSize];
};

struct PluginNotePorts {
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, NotePortInfo* info);
};

// Bits 6–9 and 11–14 have no names here.
enum ParamInfoFlags : uint32_t {
    kParamIsStepped = 1u << 0,
    kParamIsPeriodic = 1u << 1,
    kParamIsHidden = 1u << 2,
    kParamIsReadonly = 1u << 3,
    kParamIsBypass = 1u << 4,
    kParamIsAutomatable = 1u << 5,
    kParamIsModulatable = 1u << 10,
    kParamRequiresProcess = 1u << 15,
};

// cookie sits at 8, right after id and flags, name at 16 and module at 272. The three doubles sit
// at 1296, 1304 and 1312, for 1320 bytes.
struct ParamInfo {
    ClapId id;
    uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double min_value;
    double max_value;
    double default_value;
};

struct PluginParams {
    uint32_t (*count)(const Plugin* plugin);
    bool (*get_info)(const Plugin* plugin, uint32_t param_index, ParamInfo* info);
    bool (*get_value)(const Plugin* plugin, ClapId param_id, double* value);
    bool (*value_to_text)(const Plugin* plugin, ClapId param_id, double value, char* display, uint32_t size);
    bool (*text_to_value)(const Plugin* plugin, ClapId param_id, const char* display, double* value);
    // Hands parameter events to the plug-in while process is not running, with a list for any
    // events the plug-in sends back.
    void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

struct HostParams {
    void (*rescan)(const Host* host, uint32_t flags);
    void (*clear)(const Host* host, ClapId param_id, uint32_t flags);
    void (*request_flush)(const Host* host);
};

// section_name fills 0–255, page_id 256, page_name 260–515 and the eight ids 516–547.
// is_for_preset sits at 548, and padding to 4-byte alignment makes 552.
struct RemoteControlsPage {
    char section_name[kNameSize];
    ClapId page_id;
    char page_name[kNameSize];
    ClapId param_ids[8];
    bool is_for_preset;
};

struct PluginRemoteControls {
    uint32_t (*count)(const Plugin* plugin);
    bool (*get)(const Plugin* plugin, uint32_t page_index, RemoteControlsPage* page);
};

// Values for PluginRender::set, where they are passed as int32_t.
enum RenderMode : int32_t { kRenderRealtime = 0, kRenderOffline = 1 };

struct PluginRender {
    bool (*has_hard_realtime_requirement)(const Plugin* plugin);
    bool (*set)(const Plugin* plugin, int32_t mode);
};

struct PluginState {
    bool (*save)(const Plugin* plugin, const OutputStream* stream);
    bool (*load)(const Plugin* plugin, const InputStream* stream);
};

struct PluginTail {
    uint32_t (*get)(const Plugin* plugin);
};

// Hosts read any tail from INT32_MAX up as one that never ends.
inline constexpr uint32_t kTailInfinite = UINT32_MAX;

// ---- layout checks (x86-64 System V) ----

static_assert(sizeof(void*) == 8, "declared for 64-bit targets");
static_assert(sizeof(Version) == 12);
static_assert(offsetof(PluginEntry, init) == 16 && sizeof(PluginEntry) == 40);
static_assert(offsetof(PluginDescriptor, id) == 16 && offsetof(PluginDescriptor, features) == 80 &&
              sizeof(PluginDescriptor) == 88);
static_assert(sizeof(PluginFactory) == 24);
static_assert(offsetof(Host, host_data) == 16 && offsetof(Host, get_extension) == 56 && sizeof(Host) == 88);
static_assert(offsetof(Plugin, init) == 16 && offsetof(Plugin, process) == 72 &&
              offsetof(Plugin, on_main_thread) == 88 && sizeof(Plugin) == 96);
static_assert(sizeof(EventHeader) == 16 && offsetof(EventHeader, type) == 10);
static_assert(offsetof(EventParamValue, param_id) == 16 && offsetof(EventParamValue, cookie) == 24 &&
              offsetof(EventParamValue, note_id) == 32 && offsetof(EventParamValue, key) == 40 &&
              offsetof(EventParamValue, value) == 48 && sizeof(EventParamValue) == 56);
static_assert(sizeof(EventParamGesture) == 20);
static_assert(offsetof(EventTransport, flags) == 16 && offsetof(EventTransport, song_pos_beats) == 24 &&
              offsetof(EventTransport, tempo) == 40 && offsetof(EventTransport, bar_start) == 88 &&
              offsetof(EventTransport, bar_number) == 96 && offsetof(EventTransport, tsig_denom) == 102 &&
              sizeof(EventTransport) == 104);
static_assert(sizeof(InputEvents) == 24 && sizeof(OutputEvents) == 16);
static_assert(offsetof(AudioBuffer, channel_count) == 16 && offsetof(AudioBuffer, constant_mask) == 24 &&
              sizeof(AudioBuffer) == 32);
static_assert(offsetof(Process, frames_count) == 8 && offsetof(Process, transport) == 16 &&
              offsetof(Process, audio_inputs_count) == 40 && offsetof(Process, in_events) == 48 &&
              sizeof(Process) == 64);
static_assert(sizeof(InputStream) == 16 && sizeof(OutputStream) == 16);
static_assert(offsetof(AudioPortInfo, flags) == 260 && offsetof(AudioPortInfo, port_type) == 272 &&
              offsetof(AudioPortInfo, in_place_pair) == 280 && sizeof(AudioPortInfo) == 288);
static_assert(offsetof(AudioPortsConfig, input_port_count) == 260 && offsetof(AudioPortsConfig, has_main_input) == 268 &&
              offsetof(AudioPortsConfig, main_input_channel_count) == 272 &&
              offsetof(AudioPortsConfig, main_input_port_type) == 280 &&
              offsetof(AudioPortsConfig, has_main_output) == 288 &&
              offsetof(AudioPortsConfig, main_output_channel_count) == 292 &&
              offsetof(AudioPortsConfig, main_output_port_type) == 296 && sizeof(AudioPortsConfig) == 304);
static_assert(sizeof(PluginAudioPortsConfig) == 24 && sizeof(PluginAudioPorts) == 16);
static_assert(sizeof(Window) == 16 && sizeof(GuiResizeHints) == 12 && offsetof(GuiResizeHints, aspect_ratio_width) == 4);
static_assert(sizeof(PluginGui) == 15 * 8 && sizeof(HostGui) == 40);
static_assert(offsetof(NotePortInfo, name) == 12 && sizeof(NotePortInfo) == 268);
static_assert(offsetof(ParamInfo, cookie) == 8 && offsetof(ParamInfo, name) == 16 && offsetof(ParamInfo, module) == 272 &&
              offsetof(ParamInfo, min_value) == 1296 && offsetof(ParamInfo, default_value) == 1312 &&
              sizeof(ParamInfo) == 1320);
static_assert(sizeof(PluginParams) == 48 && sizeof(HostParams) == 24);
static_assert(offsetof(RemoteControlsPage, page_id) == 256 && offsetof(RemoteControlsPage, page_name) == 260 &&
              offsetof(RemoteControlsPage, param_ids) == 516 && offsetof(RemoteControlsPage, is_for_preset) == 548 &&
              sizeof(RemoteControlsPage) == 552);
static_assert(sizeof(PluginRender) == 16 && sizeof(PluginState) == 16 && sizeof(PluginTail) == 8 &&
              sizeof(PluginLatency) == 8);

}  // namespace framework::clap
