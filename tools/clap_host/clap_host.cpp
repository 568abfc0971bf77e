/*
 * Implements a small CLAP host for tests. ClapLibrary opens a plug-in binary, or wraps an entry
 * record linked into the program, initialises the entry and hands out its factory. ClapInstance
 * uses that factory to create one plug-in. Its host record sends callbacks to a HostCalls counter
 * block on the heap. It then activates the plug-in, runs blocks with a generated transport and
 * saves or loads state. EventList, ByteReader and ByteWriter adapt host-side vectors to the C
 * callback tables the plug-in calls, each finding its object again through a ctx pointer. A
 * library must outlive the instances created from it, because deinit and dlclose run in its
 * destructor.
 */
#include "clap_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testhost {

ClapLibrary::ClapLibrary(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_LOCAL keeps
    // the plug-in's symbols from serving libraries loaded later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = dlerror();
        return;
    }
    // clap_entry is the entry record itself, a data symbol, so its address is cast straight to the
    // record type.
    entry_ = static_cast<const clap::PluginEntry*>(dlsym(handle_, "clap_entry"));
    if (!entry_) {
        error_ = "no clap_entry symbol";
        return;
    }
    // Only a successful init is later paired with deinit. On failure error_ is set and ok()
    // reports false.
    initialised_ = entry_->init(path.c_str());
    if (!initialised_) error_ = "init failed";
}

// No library handle is opened here, and init is given an empty path.
ClapLibrary::ClapLibrary(const clap::PluginEntry* entry) : entry_(entry) {
    initialised_ = entry_->init("");
}

// deinit runs before dlclose, because the entry's code lives in the loaded library.
ClapLibrary::~ClapLibrary() {
    if (initialised_) entry_->deinit();
    if (handle_) dlclose(handle_);
}

// Asks the entry for the factory by its id. A null result means the plug-in offers none, which
// callers check.
const clap::PluginFactory* ClapLibrary::factory() const {
    return static_cast<const clap::PluginFactory*>(entry_->get_factory(clap::kPluginFactoryId));
}

EventList::EventList() {
    // Each table holds capture-free lambdas that find this object again through ctx. A copied
    // EventList still hands out tables that point at the original.
    in_.ctx = this;
    in_.size = [](const clap::InputEvents* l) { return uint32_t(static_cast<EventList*>(l->ctx)->events_.size()); };
    in_.get = [](const clap::InputEvents* l, uint32_t i) -> const clap::EventHeader* {
        auto& ev = static_cast<EventList*>(l->ctx)->events_;
        // An index past the end answers null instead of reading outside the vector.
        return i < ev.size() ? &ev[i].header : nullptr;
    };
    out_.ctx = this;
    out_.try_push = [](const clap::OutputEvents* l, const clap::EventHeader* h) {
        auto* self = static_cast<EventList*>(l->ctx);
        // With refuse_ set, every push fails as a full host queue would.
        if (self->refuse_) return false;
        clap::EventParamValue e{};
        // Copies at most the record's own size. A smaller event leaves the remaining fields zero;
        // a larger one is cut to the param-value layout. pushed() therefore keeps every event in
        // that one shape.
        std::memcpy(&e, h, std::min<size_t>(h->size, sizeof e));
        self->pushed_.push_back(e);
        return true;
    };
}

void EventList::add_param_value(uint32_t id, double value) {
    clap::EventParamValue e{};
    // Header order: size, time 0 (start of block), core event space, type, flags 0.
    e.header = {sizeof e, 0, clap::kCoreEventSpace, clap::kEventParamValue, 0};
    e.param_id = id;
    // -1 is the wildcard for each of these fields, so the value applies to every note, port,
    // channel and key.
    e.note_id = e.port_index = e.channel = e.key = -1;
    e.value = value;
    events_.push_back(e);
}

void EventList::add_param_mod(uint32_t id, double amount) {
    add_param_value(id, amount);
    // Same record as a value event with only the type changed, so the modulation amount travels in
    // the value field.
    events_.back().header.type = clap::kEventParamMod;
}

namespace {

// The tables are static and shared by all instances. Each callback reaches its own counters
// through host_data, which holds the instance's HostCalls.
const void* host_extension(const clap::Host* host, const char* id) {
    static const clap::HostParams params{
        [](const clap::Host*, uint32_t) {}, [](const clap::Host*, clap::ClapId, uint32_t) {},
        [](const clap::Host* h) { static_cast<HostCalls*>(h->host_data)->request_flush++; }};
    // The resize request is counted, its size recorded and the request accepted. The other entries
    // do nothing or answer true.
    static const clap::HostGui gui{
        [](const clap::Host*) {},
        [](const clap::Host* h, uint32_t w, uint32_t hh) {
            auto* c = static_cast<HostCalls*>(h->host_data);
            c->request_resize++;
            c->resize_width = w;
            c->resize_height = hh;
            return true;
        },
        [](const clap::Host*) { return true; }, [](const clap::Host*) { return true; },
        [](const clap::Host*, bool) {}};
    (void)host;
    // Only params and gui are offered; any other id gets null.
    if (std::strcmp(id, clap::kExtParams) == 0) return &params;
    if (std::strcmp(id, clap::kExtGui) == 0) return &gui;
    return nullptr;
}

}  // namespace

// HostCalls lives on the heap so the address passed as host_data stays fixed while the plug-in
// holds it.
ClapInstance::ClapInstance(const ClapLibrary& library, const char* plugin_id) : calls_(std::make_unique<HostCalls>()) {
    host_ = {clap::kVersion, calls_.get(), "pemrix test host", "zorvik", "", "1.0", &host_extension,
             [](const clap::Host*) {}, [](const clap::Host*) {}, [](const clap::Host*) {}};
    const clap::PluginFactory* factory = library.factory();
    // With no factory, plugin_ stays null and ok() reports false.
    if (!factory) return;
    plugin_ = factory->create_plugin(factory, &host_, plugin_id);
    // A plug-in whose init fails is destroyed at once. ok() then reports false and the destructor
    // does nothing.
    if (plugin_ && !plugin_->init(plugin_)) {
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
    }
}

ClapInstance::~ClapInstance() {
    if (!plugin_) return;
    // Stops and deactivates first when active, because destroy must follow deactivation.
    deactivate();
    plugin_->destroy(plugin_);
}

bool ClapInstance::activate(double sample_rate, uint32_t max_frames) {
    // The minimum frame count is 1, so any block from 1 to max_frames frames is allowed.
    // sample_rate_ changes only on success.
    active_ = plugin_->activate(plugin_, sample_rate, 1, max_frames);
    if (active_) sample_rate_ = sample_rate;
    // Every successful activate is followed by start_processing, and deactivate undoes the two in
    // reverse order.
    if (active_) plugin_->start_processing(plugin_);
    return active_;
}

void ClapInstance::deactivate() {
    // Does nothing when the plug-in was never activated or already stopped.
    if (!active_) return;
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
    active_ = false;
}

std::optional<uint32_t> ClapInstance::tail() const {
    auto* tail = ext<clap::PluginTail>(clap::kExtTail);
    if (!tail) return std::nullopt;
    return tail->get(plugin_);
}

int32_t ClapInstance::process(float* const* inputs, uint32_t in_channels, float* const* outputs, uint32_t out_channels,
                              float* const* aux, uint32_t aux_channels, uint32_t frames, const EventList* events,
                              bool give_aux_port) {
    // Port 0 carries the main input and port 1 the aux input. in[1] is filled in always but only
    // offered when give_aux_port raises the port count to 2.
    clap::AudioBuffer in[2]{};
    in[0].data32 = const_cast<float**>(inputs);
    in[0].channel_count = in_channels;
    in[1].data32 = const_cast<float**>(aux);
    in[1].channel_count = aux_channels;
    clap::AudioBuffer out{};
    out.data32 = const_cast<float**>(outputs);
    out.channel_count = out_channels;
    // Without events the plug-in still gets valid empty lists. Anything it pushes lands in this
    // local list and is dropped.
    EventList empty;
    const EventList& ev = events ? *events : empty;
    clap::EventTransport transport{};
    transport.header = {sizeof transport, 0, clap::kCoreEventSpace, clap::kEventTransport, 0};
    transport.flags = clap::kTransportHasTempo | clap::kTransportHasBeatsTimeline | clap::kTransportHasTimeSignature |
                      (beats_only_ ? 0u : clap::kTransportHasSecondsTimeline) |
                      (song_.playing ? clap::kTransportIsPlaying : 0u);
    transport.tempo = song_.tempo;
    const double beats = song_.beats(sample_rate_);
    // Positions are fixed point, the value times kTimeFactor, rounded. Example: at 9.5 beats
    // bar_number is floor(9.5 / 4) = 2, and bar_start is 2 * 4 beats = beat 8, scaled the same
    // way.
    transport.song_pos_beats = std::llround(beats * double(clap::kTimeFactor));
    if (!beats_only_) transport.song_pos_seconds = std::llround(song_.seconds(sample_rate_) * double(clap::kTimeFactor));
    transport.tsig_num = 4;
    transport.tsig_denom = 4;
    transport.bar_number = int32_t(std::floor(beats / 4.0));
    transport.bar_start = int64_t(transport.bar_number) * 4 * clap::kTimeFactor;
    clap::Process p{};
    // -1 tells the plug-in that no steady sample counter is available.
    p.steady_time = -1;
    p.frames_count = frames;
    p.transport = &transport;
    p.audio_inputs = in;
    p.audio_inputs_count = give_aux_port ? 2 : 1;
    p.audio_outputs = &out;
    p.audio_outputs_count = 1;
    p.in_events = ev.input();
    p.out_events = ev.output();
    const int32_t status = plugin_->process(plugin_, &p);
    // The song moves on only after the call, so each block's transport shows the position of its
    // first frame.
    song_.advance(frames);
    return status;
}

ByteReader::ByteReader(std::vector<uint8_t> b, uint64_t c) : bytes(std::move(b)), chunk(c) {
    stream.ctx = this;
    // A read returns at most chunk bytes and never more than remain. Once the bytes run out it
    // returns 0, which marks end of stream. reads counts every call, including that last one.
    stream.read = [](const clap::InputStream* s, void* buffer, uint64_t size) -> int64_t {
        auto* self = static_cast<ByteReader*>(s->ctx);
        self->reads++;
        // Example: with 10 bytes and chunk 4, successive reads return 4, 4, 2, then 0.
        const uint64_t n = std::min({size, self->chunk, uint64_t(self->bytes.size()) - self->pos});
        std::memcpy(buffer, self->bytes.data() + self->pos, n);
        self->pos += n;
        return int64_t(n);
    };
}

ByteWriter::ByteWriter() {
    stream.ctx = this;
    // Takes every byte it is given and always reports the full size written.
    stream.write = [](const clap::OutputStream* s, const void* buffer, uint64_t size) -> int64_t {
        auto* self = static_cast<ByteWriter*>(s->ctx);
        const auto* b = static_cast<const uint8_t*>(buffer);
        self->bytes.insert(self->bytes.end(), b, b + size);
        return int64_t(size);
    };
}

std::optional<std::vector<uint8_t>> ClapInstance::save_state() {
    auto* state = ext<clap::PluginState>(clap::kExtState);
    ByteWriter w;
    // Gives nullopt when the extension is absent or save reports failure. Any bytes already
    // written are then dropped.
    if (!state || !state->save(plugin_, &w.stream)) return std::nullopt;
    return w.bytes;
}

bool ClapInstance::load_state(const std::vector<uint8_t>& bytes) {
    auto* state = ext<clap::PluginState>(clap::kExtState);
    // Uses the default chunk, so a single read can return the whole buffer.
    ByteReader r(bytes);
    return state && state->load(plugin_, &r.stream);
}

std::vector<uint8_t> clap_framed(std::string_view doc, uint64_t declared) {
    std::vector<uint8_t> out(8);
    // The length is written least significant byte first. Example: declared = 0x0102 gives 02 01
    // 00 00 00 00 00 00, followed by the document.
    for (int i = 0; i < 8; ++i) out[size_t(i)] = uint8_t(declared >> (8 * i));
    out.insert(out.end(), doc.begin(), doc.end());
    return out;
}

}  // namespace testhost
