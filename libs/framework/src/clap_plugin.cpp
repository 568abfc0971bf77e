// The CLAP plug-in record: one per instance, with the extensions hosts query.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "edit_context.h"
#include "framework/log.h"
#include "instance.h"
#include "text.h"
#include "wrappers.h"

namespace framework {
namespace {

using namespace clap;

// Port ids: the main input and output are 0 and pair in place; the sidechain is 1.
constexpr ClapId kMainPortId = 0;
// The sidechain input is reported at port index 1 with this id and no in-place partner; process
// reads it from audio_inputs[1].
constexpr ClapId kAuxPortId = 1;

// Other counts have no named type in CLAP; an empty text says "unspecified"
// and, unlike a null pointer, every host reads it safely.
const char* port_type(uint32_t channels) {
    // Example: 2 channels give stereo and 1 gives mono. Any other count, 0 included, gives the
    // empty text.
    return channels == 2 ? kPortStereo : channels == 1 ? kPortMono : "";
}

// CLAP shows stepped parameters in steps (0..step count) and continuous ones as 0..1.
double scale_of(const Param& p) { return p.step_count() > 0 ? double(p.step_count()) : 1.0; }

// A normalised value in CLAP units. Stepped parameters give whole steps exactly:
// a single-precision fraction times the step count can miss the step by a
// rounding (5/6 of 6 gives 4.9999999), which a host that truncates would read
// as the step below.
double to_clap(const Param& p, float normalized) {
    // The product is taken in double so that only the single-precision input carries rounding. A
    // continuous parameter has scale 1 and passes through unchanged; with a step count of 4, a
    // normalised 0.5 becomes 2.0.
    const double v = double(normalized) * scale_of(p);
    return p.step_count() > 0 ? std::round(v) : v;
}

// A song position in seconds as a sample count at `rate`, to the nearest
// sample (a host's fixed-point seconds are rounded, not the sample they
// stand for); none when it is not a number, saturated past the 64-bit range.
std::optional<int64_t> samples_at(double seconds, double rate) {
    // Example: 1.5 s at 48000 Hz gives 72000. Positive or negative infinity falls into the
    // clamping branches below, so only NaN yields no position.
    const double x = seconds * rate;
    if (std::isnan(x)) return std::nullopt;
    // llround's result must fit in a long long, so products at or beyond plus or minus 2^63 are
    // clamped before it is called.
    constexpr double kTop = 0x1p63;
    if (x >= kTop) return INT64_MAX;
    if (x <= -kTop) return INT64_MIN;
    return std::llround(x);
}

// The song position of the block's first sample. CLAP gives it on the seconds
// timeline (fixed point, 2^31 per second); a host that sends only the beats
// timeline gives it in quarter notes, which last 60 / tempo seconds.
std::optional<int64_t> song_position(const EventTransport& t, double rate) {
    constexpr double kUnit = double(kTimeFactor);
    // The seconds timeline is preferred when both are present, since it needs no tempo.
    if (t.flags & kTransportHasSecondsTimeline) return samples_at(double(t.song_pos_seconds) / kUnit, rate);
    // Example: 4 beats at tempo 120 give 4 × 60 / 120 = 2 s, which is 96000 samples at 48 kHz. A
    // zero, negative or non-finite tempo would make the division meaningless, so such a transport
    // yields no position.
    if ((t.flags & kTransportHasBeatsTimeline) && (t.flags & kTransportHasTempo) && t.tempo > 0.0 &&
        std::isfinite(t.tempo))
        return samples_at(double(t.song_pos_beats) / kUnit * 60.0 / t.tempo, rate);
    return std::nullopt;
}

// Owns one Instance and the C record handed to the host. Each static callback recovers the object
// from the record and forwards to the instance. Host parameter events enter through apply_events.
// Edits queued in edits_ leave through send_edits, both during process and during params_flush.
class ClapPlugin {
public:
    // plugin_data is set to this so the static callbacks can find the object. The context's
    // callbacks also capture this, so they must not run after the object is gone.
    ClapPlugin(const Host* host, const PluginDescriptor* descriptor) : host_(host) {
        plugin_ = {descriptor, this, &init, &destroy, &activate, &deactivate, &start_processing,
                   &stop_processing, &reset, &process, &get_extension, &on_main_thread};
        context_ = std::make_shared<EditContext>(
            instance_, edits_, [this] { request_flush(); }, [this] { return request_resize(); });
    }
    // The editor window is given the shared context and may keep it alive past this object. The
    // context is therefore detached first, and only then is the window released.
    ~ClapPlugin() {
        context_->detach();
        window_.reset();
    }

    // The address the host keeps. It stays valid until destroy deletes the object.
    const Plugin* record() const { return &plugin_; }

private:
    // Valid only for records built by the constructor, whose plugin_data points at the object.
    static ClapPlugin& self(const Plugin* p) { return *static_cast<ClapPlugin*>(p->plugin_data); }

    // Returns null when the host or its get_extension entry is missing.
    const void* host_extension(const char* id) const {
        return host_ && host_->get_extension ? host_->get_extension(host_, id) : nullptr;
    }

    void request_flush() {
        // Without the host's params extension this does nothing, and queued edits wait for the
        // next block.
        if (host_params_ && host_params_->request_flush) host_params_->request_flush(host_);
    }

    // Sends the editor's current size. Returns false when there is no editor or the host offers no
    // resize request.
    bool request_resize() {
        auto* editor = instance_.editor();
        if (!editor || !host_gui_ || !host_gui_->request_resize) return false;
        const auto [w, h] = editor->size();
        return host_gui_->request_resize(host_, w, h);
    }

    // ---- plug-in ----

    static bool init(const Plugin* p) {
        // Host extensions are looked up once, here. Either may stay null, and request_flush and
        // request_resize check for that.
        auto& s = self(p);
        s.host_params_ = static_cast<const HostParams*>(s.host_extension(kExtParams));
        s.host_gui_ = static_cast<const HostGui*>(s.host_extension(kExtGui));
        return true;
    }
    // The host's last call on the record; it frees the object made by create_clap_plugin.
    static void destroy(const Plugin* p) { delete &self(p); }
    static bool activate(const Plugin* p, double sample_rate, uint32_t min_frames, uint32_t max_frames) {
        auto& s = self(p);
        if (!s.instance_.activate(sample_rate, min_frames, max_frames)) return false;
        // Stored only when activation succeeds; process uses it to turn the song position into
        // samples.
        s.sample_rate_ = sample_rate;
        return true;
    }
    static void deactivate(const Plugin* p) { self(p).instance_.deactivate(); }
    static bool start_processing(const Plugin* p) {
        // Each start of processing clears the instance's running state, exactly as reset does.
        self(p).instance_.reset();
        return true;
    }
    static void stop_processing(const Plugin*) {}
    static void reset(const Plugin* p) { self(p).instance_.reset(); }
    static void on_main_thread(const Plugin*) {}

    // Applies the host's value and modulation events in list order, turning CLAP units back into
    // normalised values. The editor is told only when notify_editor is set.
    void apply_events(const InputEvents* in, bool notify_editor) {
        if (!in || !in->size || !in->get) return;
        const uint32_t n = in->size(in);
        for (uint32_t i = 0; i < n; ++i) {
            const EventHeader* h = in->get(in, i);
            // Events from other spaces, and event types other than value and modulation, are
            // skipped.
            if (!h || h->space_id != kCoreEventSpace) continue;
            if (h->type != kEventParamValue && h->type != kEventParamMod) continue;
            // A record shorter than a value event would be read past its end, so it is skipped.
            // Modulation events are read through the same record.
            if (h->size < sizeof(EventParamValue)) continue;
            const auto* e = reinterpret_cast<const EventParamValue*>(h);
            const HostParam* hp = instance_.find(e->param_id);
            if (!hp || !std::isfinite(e->value)) continue;
            // Example: with a step count of 4, a value of 3 gives 0.75; a continuous parameter
            // keeps the value as it is.
            const float normalized = float(e->value / scale_of(*hp->param));
            // Modulation sets an offset rather than the value, and the editor is told about it on
            // every event.
            if (h->type == kEventParamMod) {
                hp->param->set_modulation_offset(normalized);
                if (notify_editor && instance_.editor())
                    instance_.editor()->param_modulation_changed(hp->id, normalized);
            } else if (hp->param->set_normalized(normalized) && notify_editor && instance_.editor()) {
                instance_.editor()->param_value_changed(hp->id, hp->param->normalized());
            }
        }
    }

    // Hands queued editor edits to the host as gesture and value events.
    void send_edits(const OutputEvents* out) {
        if (!out || !out->try_push) return;
        // Each edit is only peeked until the host accepts it, so edits leave in queue order and
        // none is lost to a failed push. An edit whose id matches no parameter keeps sent true and
        // is simply popped.
        while (auto edit = edits_.peek()) {
            const HostParam* hp = instance_.find(edit->hash);
            bool sent = true;
            if (hp && edit->kind == ParamEdit::Kind::Value) {
                EventParamValue e{};
                e.header = {sizeof e, 0, kCoreEventSpace, kEventParamValue, 0};
                e.param_id = edit->hash;
                // -1 in each of these fields leaves the event unbound to any particular note,
                // port, channel or key.
                e.note_id = e.port_index = e.channel = e.key = -1;
                e.value = to_clap(*hp->param, edit->normalized);
                sent = out->try_push(out, &e.header);
            } else if (hp) {
                EventParamGesture e{};
                // Any kind other than Value or Begin is sent as a gesture end.
                const uint16_t type = edit->kind == ParamEdit::Kind::Begin ? kEventParamGestureBegin
                                                                           : kEventParamGestureEnd;
                e.header = {sizeof e, 0, kCoreEventSpace, type, 0};
                e.param_id = edit->hash;
                sent = out->try_push(out, &e.header);
            }
            if (!sent) return;  // the host's list is full; try again next block
            edits_.pop();
        }
    }

    static int32_t process(const Plugin* p, const Process* pr) {
        auto& s = self(p);
        if (!pr) return kProcessError;
        // Events are applied before the audio so their values hold for the whole block; the editor
        // is not notified from this call.
        s.apply_events(pr->in_events, false);
        s.send_edits(pr->out_events);

        HostBlock block;
        block.frames = pr->frames_count;
        // Input 0 is the main port and input 1 the sidechain, matching ports_get. A null buffer
        // gets zero channels, so the instance is told there is nothing to read. Only the 32-bit
        // buffers are used.
        if (pr->audio_inputs && pr->audio_inputs_count > 0) {
            block.inputs = pr->audio_inputs[0].data32;
            block.input_channels = block.inputs ? pr->audio_inputs[0].channel_count : 0;
            if (pr->audio_inputs_count > 1) {
                block.aux = pr->audio_inputs[1].data32;
                block.aux_channels = block.aux ? pr->audio_inputs[1].channel_count : 0;
            }
        }
        if (pr->audio_outputs && pr->audio_outputs_count > 0) {
            block.outputs = pr->audio_outputs[0].data32;
            block.output_channels = block.outputs ? pr->audio_outputs[0].channel_count : 0;
        }

        Transport transport;
        if (const EventTransport* t = pr->transport) {
            // Tempo and beat position are set only when their flags are present; otherwise the
            // Transport keeps its defaults.
            transport.playing = (t->flags & kTransportIsPlaying) != 0;
            if (t->flags & kTransportHasTempo) transport.tempo = t->tempo;
            if (t->flags & kTransportHasBeatsTimeline) transport.pos_beats = double(t->song_pos_beats) / double(kTimeFactor);
            transport.pos_samples = song_position(*t, s.sample_rate_);
        }
        // Any status other than Error keeps the host processing.
        return s.instance_.process(block, transport) == framework::ProcessStatus::Error ? kProcessError : kProcessContinue;
    }

    // ---- audio ports and configurations ----

    static uint32_t ports_count(const Plugin*, bool is_input) { return is_input ? 2 : 1; }
    // The inputs are main at index 0 and sidechain at index 1; the output is a single main port.
    // The two main ports share id 0 and name each other as in-place pair, so the host may use one
    // buffer for both.
    static bool ports_get(const Plugin* p, uint32_t index, bool is_input, AudioPortInfo* info) {
        if (!info || index >= ports_count(p, is_input)) return false;
        // Channel counts come from the layout the instance currently uses, so they follow
        // configs_select.
        const AudioLayout& layout = self(p).instance_.layout();
        *info = {};
        if (is_input && index == 1) {
            info->id = kAuxPortId;
            copy_text(info->name, sizeof info->name, kAuxInputName);
            info->channel_count = layout.aux_inputs;
            info->in_place_pair = kInvalidId;
        } else {
            info->id = kMainPortId;
            copy_text(info->name, sizeof info->name, is_input ? kMainInputName : kMainOutputName);
            info->flags = kAudioPortIsMain;
            info->channel_count = is_input ? layout.main_inputs : layout.main_outputs;
            info->in_place_pair = kMainPortId;
        }
        info->port_type = port_type(info->channel_count);
        return true;
    }
    // Each entry of kLayouts is one configuration, and its id is its index, so configs_select can
    // pass the host's choice straight to select_layout.
    static uint32_t configs_count(const Plugin*) { return uint32_t(kLayouts.size()); }
    static bool configs_get(const Plugin*, uint32_t index, AudioPortsConfig* config) {
        if (!config || index >= kLayouts.size()) return false;
        const AudioLayout& layout = kLayouts[index];
        *config = {};
        config->id = index;
        copy_text(config->name, sizeof config->name, layout_name(layout));
        // Every configuration declares the same two inputs and one output; only the main channel
        // counts differ.
        config->input_port_count = 2;
        config->output_port_count = 1;
        config->has_main_input = true;
        config->main_input_channel_count = layout.main_inputs;
        config->main_input_port_type = port_type(layout.main_inputs);
        config->has_main_output = true;
        config->main_output_channel_count = layout.main_outputs;
        config->main_output_port_type = port_type(layout.main_outputs);
        return true;
    }
    static bool configs_select(const Plugin* p, ClapId id) { return self(p).instance_.select_layout(id); }

    // ---- note ports ----

    static uint32_t notes_count(const Plugin*, bool is_input) { return is_input ? 1 : 0; }
    // One input note port with id 0, taking CLAP and MIDI events. Any other index, or any output
    // query, fails.
    static bool notes_get(const Plugin*, uint32_t index, bool is_input, NotePortInfo* info) {
        if (!info || !is_input || index != 0) return false;
        *info = {};
        info->id = 0;
        info->supported_dialects = kNoteDialectClap | kNoteDialectMidi;
        info->preferred_dialect = kNoteDialectClap;
        copy_text(info->name, sizeof info->name, kNoteInputName);
        return true;
    }

    // ---- parameters ----

    static uint32_t params_count(const Plugin* p) { return uint32_t(self(p).instance_.params().size()); }
    // The parameter's hash serves as its CLAP id, the same id find resolves in the other
    // callbacks. The range is 0 to the step count for stepped parameters and 0 to 1 otherwise, and
    // the default goes through to_clap so it lands on a whole step.
    static bool params_info(const Plugin* p, uint32_t index, ParamInfo* info) {
        const auto& params = self(p).instance_.params();
        if (!info || index >= params.size()) return false;
        const HostParam& hp = params[index];
        *info = {};
        info->id = hp.hash;
        info->flags = kParamIsAutomatable | kParamIsModulatable | (hp.param->step_count() > 0 ? kParamIsStepped : 0u);
        copy_text(info->name, sizeof info->name, hp.param->name());
        info->min_value = 0.0;
        info->max_value = scale_of(*hp.param);
        info->default_value = to_clap(*hp.param, hp.param->default_normalized());
        return true;
    }
    static bool params_value(const Plugin* p, ClapId id, double* value) {
        const HostParam* hp = self(p).instance_.find(id);
        if (!hp || !value) return false;
        *value = to_clap(*hp->param, hp->param->normalized());
        return true;
    }
    static bool params_to_text(const Plugin* p, ClapId id, double value, char* display, uint32_t size) {
        const HostParam* hp = self(p).instance_.find(id);
        if (!hp || !display || size == 0 || !std::isfinite(value)) return false;
        // The host's value is in CLAP units and is divided back to a normalised value before
        // formatting. A zero size or a non-finite value fails without writing.
        copy_text(display, size, hp->param->normalized_to_text(float(value / scale_of(*hp->param)), true));
        return true;
    }
    static bool params_from_text(const Plugin* p, ClapId id, const char* display, double* value) {
        const HostParam* hp = self(p).instance_.find(id);
        if (!hp || !display || !value) return false;
        // A text that does not parse gives no value; the call then fails and leaves *value
        // untouched.
        auto normalized = hp->param->text_to_normalized(display);
        if (!normalized) return false;
        *value = to_clap(*hp->param, *normalized);
        return true;
    }
    static void params_flush(const Plugin* p, const InputEvents* in, const OutputEvents* out) {
        auto& s = self(p);
        // Outside processing the host flushes from its main thread, where the editor may be told.
        s.apply_events(in, !s.instance_.is_active());
        s.send_edits(out);
    }

    // ---- state ----

    static bool state_save(const Plugin* p, const OutputStream* stream) {
        if (!stream || !stream->write) return false;
        // The state is an 8-byte little-endian length followed by the document, and state_load
        // reads the same layout. Example: a 300-byte document gets the header 2C 01 00 00 00 00 00
        // 00.
        auto doc = self(p).instance_.save_state();
        if (!doc) return false;
        uint8_t header[8];
        for (int i = 0; i < 8; ++i) header[i] = uint8_t(uint64_t(doc->size()) >> (8 * i));
        return write_all(stream, header, sizeof header) && write_all(stream, doc->data(), doc->size());
    }
    // Hosts may move fewer bytes per call than asked; `step` moves some and says how many.
    template <class Step>
    static bool transfer_all(uint64_t size, Step step) {
        // A step that moves nothing or returns an error ends the transfer as failed, since
        // retrying a zero step could loop for ever. A step that claims more bytes than were left
        // also fails.
        uint64_t done = 0;
        while (done < size) {
            const int64_t n = step(done, size - done);
            if (n <= 0 || uint64_t(n) > size - done) return false;
            done += uint64_t(n);
        }
        return true;
    }
    static bool write_all(const OutputStream* stream, const void* data, uint64_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        return transfer_all(size, [&](uint64_t at, uint64_t n) { return stream->write(stream, bytes + at, n); });
    }
    static bool read_all(const InputStream* stream, void* data, uint64_t size) {
        auto* bytes = static_cast<uint8_t*>(data);
        return transfer_all(size, [&](uint64_t at, uint64_t n) { return stream->read(stream, bytes + at, n); });
    }
    static bool state_load(const Plugin* p, const InputStream* stream) {
        if (!stream || !stream->read) return false;
        uint8_t header[8];
        if (!read_all(stream, header, sizeof header)) return false;
        uint64_t length = 0;
        // Rebuilds the length from the header, least significant byte first, mirroring state_save.
        for (int i = 0; i < 8; ++i) length |= uint64_t(header[i]) << (8 * i);
        // The length is checked before the string is allocated, so a bad header cannot ask for an
        // oversized buffer.
        if (length > kMaxStateBytes) {
            log(LogLevel::Warn, "state refused: its declared length is above 16 MiB");
            return false;
        }
        std::string doc(length, '\0');
        // A stream that ends early fails the load before load_state ever sees a partial document.
        if (!read_all(stream, doc.data(), length)) return false;
        return self(p).instance_.load_state(doc);
    }

    // ---- gui ----

    static bool gui_supported(const Plugin*, const char* api, bool is_floating) {
        // Only an embedded X11 window is offered; floating windows are refused.
        return api && std::strcmp(api, kWindowApiX11) == 0 && !is_floating;
    }
    static bool gui_preferred(const Plugin*, const char** api, bool* is_floating) {
        if (!api || !is_floating) return false;
        *api = kWindowApiX11;
        *is_floating = false;
        return true;
    }
    static bool gui_create(const Plugin* p, const char* api, bool is_floating) {
        auto& s = self(p);
        // One editor at a time: a second create before gui_destroy fails, as does a plug-in with
        // no editor. The window itself appears only in gui_set_parent.
        if (!gui_supported(p, api, is_floating) || !s.instance_.editor() || s.gui_created_) return false;
        s.gui_created_ = true;
        // Creation starts shown. A hide that comes before the parent is set is remembered here.
        s.gui_shown_ = true;
        return true;
    }
    static void gui_destroy(const Plugin* p) {
        auto& s = self(p);
        // gui_shown_ is left as it is; the next gui_create sets it again.
        s.window_.reset();
        s.gui_created_ = false;
    }
    static bool gui_set_scale(const Plugin* p, double scale) {
        auto* editor = self(p).instance_.editor();
        // Non-finite or non-positive factors are refused before the value is narrowed to float.
        return editor && std::isfinite(scale) && scale > 0.0 && editor->set_scale_factor(float(scale));
    }
    static bool gui_get_size(const Plugin* p, uint32_t* width, uint32_t* height) {
        auto* editor = self(p).instance_.editor();
        if (!editor || !width || !height) return false;
        std::tie(*width, *height) = editor->size();
        return true;
    }
    // The editor fixes its own size, so host-driven resizing is not offered.
    static bool gui_can_resize(const Plugin*) { return false; }
    static bool gui_resize_hints(const Plugin*, GuiResizeHints*) { return false; }
    static bool gui_adjust_size(const Plugin*, uint32_t*, uint32_t*) { return false; }
    // The editor sizes itself; the host may only confirm the size it was asked for.
    static bool gui_set_size(const Plugin* p, uint32_t width, uint32_t height) {
        auto* editor = self(p).instance_.editor();
        // Example: with the editor at 800 by 600, only gui_set_size(800, 600) succeeds.
        return editor && editor->size() == std::pair{width, height};
    }
    static bool gui_set_parent(const Plugin* p, const Window* window) {
        auto& s = self(p);
        if (!s.gui_created_ || !window || !window->api || std::strcmp(window->api, kWindowApiX11) != 0) return false;
        // The host's X11 window id becomes the parent, and the editor receives the shared context
        // built over edits_ and this object's callbacks.
        s.window_ = s.instance_.editor()->spawn(ParentWindow{ParentWindow::Api::X11, uint64_t(window->x11), nullptr},
                                                s.context_);
        // A hide that came before the parent was set is applied to the new window at once.
        if (s.window_ && !s.gui_shown_) s.window_->set_visible(false);
        return s.window_ != nullptr;
    }
    static bool gui_set_transient(const Plugin*, const Window*) { return false; }
    static void gui_suggest_title(const Plugin*, const char*) {}
    static bool gui_show(const Plugin* p) { return gui_set_shown(self(p), true); }
    // Hosts that keep a hidden editor would otherwise pay for its frames.
    static bool gui_hide(const Plugin* p) { return gui_set_shown(self(p), false); }
    // Fails before gui_create. Without a window yet, only the flag changes, and gui_set_parent
    // applies it later.
    static bool gui_set_shown(ClapPlugin& s, bool shown) {
        if (!s.gui_created_) return false;
        s.gui_shown_ = shown;
        if (s.window_) s.window_->set_visible(shown);
        return true;
    }

    // ---- the small ones ----

    static uint32_t zero(const Plugin*) { return 0; }
    // A finite tail passes as it is; from INT32_MAX up hosts read it as
    // endless, which errs on the safe side.
    static uint32_t tail_get(const Plugin* p) {
        const uint32_t samples = self(p).instance_.tail_samples();
        return samples == framework::kInfiniteTail ? kTailInfinite : samples;
    }
    static bool remote_get(const Plugin*, uint32_t, RemoteControlsPage*) { return false; }
    static bool render_hard_realtime(const Plugin*) { return false; }
    // Either mode is accepted, and the mode is neither stored nor passed on.
    static bool render_set(const Plugin*, int32_t mode) { return mode == kRenderRealtime || mode == kRenderOffline; }

    // The tables are function-local statics shared by all instances; each entry finds its own
    // object through the Plugin pointer it receives. Unknown or null ids give null, telling the
    // host the extension is absent.
    static const void* get_extension(const Plugin*, const char* id) {
        static const PluginAudioPorts audio_ports{&ports_count, &ports_get};
        static const PluginAudioPortsConfig configs{&configs_count, &configs_get, &configs_select};
        static const PluginGui gui{&gui_supported, &gui_preferred,    &gui_create,      &gui_destroy,
                                   &gui_set_scale, &gui_get_size,     &gui_can_resize,  &gui_resize_hints,
                                   &gui_adjust_size, &gui_set_size,   &gui_set_parent,  &gui_set_transient,
                                   &gui_suggest_title, &gui_show,     &gui_hide};
        // The shared zero function reports zero samples of latency here and zero remote-control
        // pages below.
        static const PluginLatency latency{&zero};
        static const PluginNotePorts note_ports{&notes_count, &notes_get};
        static const PluginParams params{&params_count,  &params_info,      &params_value,
                                         &params_to_text, &params_from_text, &params_flush};
        static const PluginRemoteControls remote{&zero, &remote_get};
        static const PluginRender render{&render_hard_realtime, &render_set};
        static const PluginState state{&state_save, &state_load};
        static const PluginTail tail{&tail_get};
        if (!id) return nullptr;
        const std::string_view name(id);
        if (name == kExtAudioPorts) return &audio_ports;
        if (name == kExtAudioPortsConfig) return &configs;
        if (name == kExtGui) return &gui;
        if (name == kExtLatency) return &latency;
        if (name == kExtNotePorts) return &note_ports;
        if (name == kExtParams) return &params;
        if (name == kExtRemoteControls) return &remote;
        if (name == kExtRender) return &render;
        if (name == kExtState) return &state;
        if (name == kExtTail) return &tail;
        return nullptr;
    }

    Plugin plugin_{};
    const Host* host_;
    // Null when the host lacks the extension; both host pointers are set in init.
    const HostParams* host_params_ = nullptr;
    const HostGui* host_gui_ = nullptr;
    Instance instance_;
    double sample_rate_ = 0.0;  // the host's, from the last activation
    EditQueue edits_;
    // Held as a shared pointer because the editor window spawned in gui_set_parent holds it too.
    std::shared_ptr<EditContext> context_;
    bool gui_created_ = false;
    bool gui_shown_ = true;  // the host's last show or hide, for a window opened after it
    std::unique_ptr<EditorHandle> window_;
};

}  // namespace

// The object is heap-allocated and owned by the host through the returned record; the host frees
// it by calling destroy.
const clap::Plugin* create_clap_plugin(const clap::Host* host, const clap::PluginDescriptor* descriptor) {
    return (new ClapPlugin(host, descriptor))->record();
}

}  // namespace framework
