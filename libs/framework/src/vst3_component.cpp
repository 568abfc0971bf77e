// The VST3 object of one instance: component, audio processor and edit
// controller in one, with its plug view.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "edit_context.h"
#include "framework/log.h"
#include "instance.h"
#include "com_object.h"
#include "text.h"
#include "wrappers.h"

namespace framework {
namespace {

using namespace vst3;

// Channel count reported for the note event input bus.
constexpr int32_t kMidiChannels = 16;
// Interval of the view's timer, which forwards editor edits and carries out resizes.
constexpr uint64_t kEditTimerMs = 16;
// Process-context fields the plug-in reads: project time in quarters, tempo and transport state.
constexpr uint32_t kContextNeeds = (1u << 2) | (1u << 6) | (1u << 10);

// One channel is the mono arrangement; otherwise the lowest `channels` speaker bits are set, so 2
// gives 0b11.
SpeakerArrangement arrangement(uint32_t channels) {
    if (channels == 1) return kSpeakerMono;
    return (SpeakerArrangement(1) << channels) - 1;
}

// IComponent and IEditController both declare setState and getState; these
// shims give each interface its own implementation.
class ComponentSide : public IComponent {
public:
    // The final overrides route IComponent's state calls to the component methods, apart from the
    // controller's.
    tresult setState(IBStream* state) final { return component_set_state(state); }
    tresult getState(IBStream* state) final { return component_get_state(state); }
    virtual tresult component_set_state(IBStream* state) = 0;
    virtual tresult component_get_state(IBStream* state) = 0;
};

class ControllerSide : public IEditController {
public:
    tresult setState(IBStream*) final { return kResultOk; }  // the controller keeps nothing of its own
    tresult getState(IBStream*) final { return kResultOk; }
};

class Component;

// The editor inside the host's window. Holds a reference on its component.
class View final : public IPlugView, public IPlugViewContentScaleSupport, public ITimerHandler {
public:
    explicit View(Component& owner);
    ~View();

    tresult queryInterface(const TUID iid, void** obj) override {
        auto* view = static_cast<IPlugView*>(this);
        return query_interface(iid, obj,
                               {{&kFUnknownIid, view},
                                {&kIPlugViewIid, view},
                                {&kIPlugViewContentScaleSupportIid, static_cast<IPlugViewContentScaleSupport*>(this)},
                                {&kITimerHandlerIid, static_cast<ITimerHandler*>(this)}});
    }
    // A view starts with one reference from its creation; the last release deletes it, and its
    // destructor drops its reference on the component.
    uint32_t addRef() override { return refs_.add(); }
    uint32_t release() override { return refs_.release(this); }

    // Only X11 parents are accepted, and attached refuses any other type.
    tresult isPlatformTypeSupported(FIDString type) override {
        return type && std::strcmp(type, kPlatformTypeX11) == 0 ? kResultTrue : kResultFalse;
    }
    tresult attached(void* parent, FIDString type) override;
    tresult removed() override;
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16, int16_t, int16_t) override { return kResultFalse; }
    tresult onKeyUp(char16, int16_t, int16_t) override { return kResultFalse; }
    tresult getSize(ViewRect* size) override;
    // A host resize is accepted without changing anything, since canResize reports false.
    tresult onSize(ViewRect* size) override { return size ? kResultOk : kInvalidArgument; }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* frame) override;
    tresult canResize() override { return kResultFalse; }
    // Any proposed size is replaced by the editor's own size.
    tresult checkSizeConstraint(ViewRect* rect) override { return getSize(rect); }
    tresult setContentScaleFactor(float factor) override;
    void onTimer() override;

    // Editor thread: asks for a resize, carried out on the next timer tick.
    bool request_resize() {
        // Only a flag is set; onTimer swaps it back to false before resizing, so several requests
        // between ticks make one resize.
        resize_pending_.store(true);
        return true;
    }

private:
    void stop_timer();

    RefCount refs_;
    // Kept alive by the reference the constructor takes.
    Component& owner_;
    // Host frame, referenced while set.
    IPlugFrame* frame_ = nullptr;
    // Run loop got from the frame; it holds this view's timer and is referenced until stop_timer.
    IRunLoop* run_loop_ = nullptr;
    // The open editor window; resetting it closes the editor.
    std::unique_ptr<EditorHandle> window_;
    std::atomic<bool> resize_pending_{false};
};

class Component final : public ComponentSide,
                        public IAudioProcessor,
                        public ControllerSide,
                        public IMidiMapping,
                        public INoteExpressionController,
                        public IProcessContextRequirements,
                        public IUnitInfo {
public:
    // The edit context shares the instance and edit queue with the editor; its resize callback
    // succeeds only while a view is set, checked under view_mutex_.
    Component() {
        context_ = std::make_shared<EditContext>(instance_, edits_, [] {}, [this] {
            std::lock_guard guard(view_mutex_);
            return view_ && view_->request_resize();
        });
    }
    // The context is detached while the instance and queue it was given still exist, then the
    // handler reference taken in setComponentHandler is dropped.
    ~Component() {
        context_->detach();
        if (handler_) handler_->release();
    }

    Instance& instance() { return instance_; }
    const std::shared_ptr<EditContext>& context() const { return context_; }
    // The editor's thread may outlive a closed view (its close waits a bounded
    // time), so the view is forgotten under the lock its resize requests take.
    void set_view(View* view) {
        std::lock_guard guard(view_mutex_);
        view_ = view;
    }
    void forget_view(const View* view) {
        std::lock_guard guard(view_mutex_);
        if (view_ == view) view_ = nullptr;
    }

    // Host UI thread: hands queued editor edits to the component handler.
    void send_edits() {
        // The queue is drained even without a handler, so edits are discarded rather than piling
        // up.
        while (auto edit = edits_.pop()) {
            if (!handler_) continue;
            switch (edit->kind) {
                case ParamEdit::Kind::Begin: handler_->beginEdit(edit->hash); break;
                case ParamEdit::Kind::Value: handler_->performEdit(edit->hash, edit->normalized); break;
                case ParamEdit::Kind::End: handler_->endEdit(edit->hash); break;
            }
        }
    }

    // ---- FUnknown ----

    tresult queryInterface(const TUID iid, void** obj) override {
        // FUnknown and IPluginBase map to the IComponent base, so every request for them returns
        // the same pointer.
        auto* component = static_cast<IComponent*>(this);
        return query_interface(iid, obj,
                               {{&kFUnknownIid, component},
                                {&kIPluginBaseIid, component},
                                {&kIComponentIid, component},
                                {&kIAudioProcessorIid, static_cast<IAudioProcessor*>(this)},
                                {&kIEditControllerIid, static_cast<IEditController*>(this)},
                                {&kIMidiMappingIid, static_cast<IMidiMapping*>(this)},
                                {&kINoteExpressionControllerIid, static_cast<INoteExpressionController*>(this)},
                                {&kIProcessContextRequirementsIid, static_cast<IProcessContextRequirements*>(this)},
                                {&kIUnitInfoIid, static_cast<IUnitInfo*>(this)}});
    }
    uint32_t addRef() override { return refs_.add(); }
    uint32_t release() override { return refs_.release(this); }

    // ---- IPluginBase (shared by the component and the controller) ----

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }

    // ---- IComponent ----

    tresult getControllerClassId(TUID) override { return kResultFalse; }
    tresult setIoMode(int32_t) override { return kResultOk; }
    int32_t getBusCount(int32_t type, int32_t dir) override {
        // Two audio inputs (main and sidechain), one audio output and one event input; any other
        // type or direction has no buses.
        if (type == kAudio) return dir == kInput ? 2 : dir == kOutput ? 1 : 0;
        if (type == kEvent) return dir == kInput ? 1 : 0;
        return 0;
    }
    tresult getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& bus) override {
        // Indices beyond getBusCount are refused, which also covers unknown types and directions.
        if (index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
        const AudioLayout& layout = instance_.layout();
        bus = {};
        bus.media_type = type;
        bus.direction = dir;
        if (type == kEvent) {
            bus.channel_count = kMidiChannels;
            copy_text_utf16(bus.name, std::size(bus.name), kNoteInputName);
            bus.bus_type = kMain;
            bus.flags = BusInfo::kDefaultActive;
        } else if (dir == kInput && index == 1) {
            bus.channel_count = int32_t(layout.aux_inputs);
            copy_text_utf16(bus.name, std::size(bus.name), kAuxInputName);
            bus.bus_type = kAux;
        } else {
            bus.channel_count = int32_t(dir == kInput ? layout.main_inputs : layout.main_outputs);
            copy_text_utf16(bus.name, std::size(bus.name), dir == kInput ? kMainInputName : kMainOutputName);
            bus.bus_type = kMain;
            bus.flags = BusInfo::kDefaultActive;
        }
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultFalse; }
    tresult activateBus(int32_t type, int32_t dir, int32_t index, TBool) override {
        return index >= 0 && index < getBusCount(type, dir) ? kResultOk : kInvalidArgument;
    }
    tresult setActive(TBool state) override {
        // Deactivation always succeeds; activation uses the rate and block size kept by
        // setupProcessing, a negative block size counting as zero.
        if (!state) {
            instance_.deactivate();
            return kResultOk;
        }
        return instance_.activate(sample_rate_, 0, uint32_t(std::max(max_block_, 0))) ? kResultOk : kResultFalse;
    }

    tresult component_set_state(IBStream* stream) override {
        if (!stream) return kInvalidArgument;
        int64_t start = 0, end = 0, back = 0;
        // The length comes from seeking to the end and back to the starting position, so only the
        // bytes from there on are read.
        if (stream->tell(&start) != kResultOk || stream->seek(0, IBStream::kSeekEnd, &end) != kResultOk ||
            stream->seek(start, IBStream::kSeekSet, &back) != kResultOk || end < start)
            return kResultFalse;
        // An oversized state is refused before anything is allocated.
        if (uint64_t(end - start) > kMaxStateBytes) {
            log(LogLevel::Warn, "state refused: the stream holds more than 16 MiB");
            return kResultFalse;
        }
        std::string doc(size_t(end - start), '\0');
        size_t done = 0;
        while (done < doc.size()) {
            int32_t got = 0;
            // Reads come in chunks of at most 1 MiB so each count fits int32; a failed, empty or
            // over-long read fails the whole load.
            const int32_t want = int32_t(std::min<size_t>(doc.size() - done, 1 << 20));
            if (stream->read(doc.data() + done, want, &got) != kResultOk || got <= 0 || got > want)
                return kResultFalse;
            done += size_t(got);
        }
        // The whole text goes to the instance, which parses and applies it.
        return instance_.load_state(doc) ? kResultOk : kResultFalse;
    }
    tresult component_get_state(IBStream* stream) override {
        if (!stream) return kInvalidArgument;
        auto doc = instance_.save_state();
        if (!doc) return kResultFalse;
        size_t done = 0;
        while (done < doc->size()) {
            int32_t put = 0;
            // Writes use the same 1 MiB chunks, and any short or failed write fails the save.
            const int32_t want = int32_t(std::min<size_t>(doc->size() - done, 1 << 20));
            if (stream->write(doc->data() + done, want, &put) != kResultOk || put <= 0 || put > want)
                return kResultFalse;
            done += size_t(put);
        }
        return kResultOk;
    }

    // ---- IAudioProcessor ----

    tresult setBusArrangements(SpeakerArrangement* inputs, int32_t num_ins, SpeakerArrangement* outputs,
                               int32_t num_outs) override {
        // A main input, an optional sidechain and one output are accepted only when all share a
        // channel count: stereo in, stereo sidechain and stereo out give 2.
        if (num_ins < 1 || num_ins > 2 || num_outs != 1 || !inputs || !outputs) return kResultFalse;
        const int channels = std::popcount(inputs[0]);
        if (std::popcount(outputs[0]) != channels || (num_ins == 2 && std::popcount(inputs[1]) != channels))
            return kResultFalse;
        // The first layout with that many main inputs is selected; if none has it, the arrangement
        // is refused.
        for (uint32_t i = 0; i < kLayouts.size(); ++i)
            if (kLayouts[i].main_inputs == uint32_t(channels)) return instance_.select_layout(i) ? kResultOk : kResultFalse;
        return kResultFalse;
    }
    tresult getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement& arr) override {
        if (index < 0 || index >= getBusCount(kAudio, dir)) return kInvalidArgument;
        // Every bus, sidechain and output included, reports the main input channel count.
        arr = arrangement(instance_.layout().main_inputs);
        return kResultOk;
    }
    tresult canProcessSampleSize(int32_t size) override { return size == kSample32 ? kResultTrue : kResultFalse; }
    uint32_t getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup& setup) override {
        // Only 32-bit float processing is accepted; the rate and largest block size are kept for
        // setActive.
        if (setup.symbolic_sample_size != kSample32) return kResultFalse;
        sample_rate_ = setup.sample_rate;
        max_block_ = setup.max_samples_per_block;
        return kResultOk;
    }
    tresult setProcessing(TBool state) override {
        // Starting processing asks the instance to reset through try_reset.
        if (state) instance_.try_reset();
        return kResultOk;
    }
    tresult process(ProcessData& data) override {
        // Only the last point of each parameter's queue is applied, before the block runs, so
        // in-block automation moves once per block.
        if (IParameterChanges* changes = data.input_parameter_changes) {
            const int32_t count = changes->getParameterCount();
            for (int32_t i = 0; i < count; ++i) {
                IParamValueQueue* queue = changes->getParameterData(i);
                if (!queue) continue;
                const int32_t points = queue->getPointCount();
                int32_t offset = 0;
                ParamValue value = 0.0;
                if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk) continue;
                // Unknown ids are ignored.
                if (const HostParam* hp = instance_.find(queue->getParameterId())) hp->param->set_normalized(float(value));
            }
        }
        // With a negative sample count only the parameter changes above are applied and no audio
        // runs.
        if (data.num_samples < 0) return kResultOk;
        if (data.symbolic_sample_size != kSample32) return kInvalidArgument;

        HostBlock block;
        block.frames = uint32_t(data.num_samples);
        if (data.inputs && data.num_inputs > 0) {
            // Bus 0 of each direction carries the main audio and input bus 1 the sidechain; a
            // missing buffer list gives zero channels.
            block.inputs = data.inputs[0].channel_buffers32;
            block.input_channels = block.inputs ? uint32_t(std::max(data.inputs[0].num_channels, 0)) : 0;
            if (data.num_inputs > 1) {
                block.aux = data.inputs[1].channel_buffers32;
                block.aux_channels = block.aux ? uint32_t(std::max(data.inputs[1].num_channels, 0)) : 0;
            }
        }
        if (data.outputs && data.num_outputs > 0) {
            block.outputs = data.outputs[0].channel_buffers32;
            block.output_channels = block.outputs ? uint32_t(std::max(data.outputs[0].num_channels, 0)) : 0;
            // The output is always flagged as not silent.
            data.outputs[0].silence_flags = 0;
        }
        Transport transport;
        if (const vst3::ProcessContext* c = data.process_context) {
            // Tempo and musical position are copied only when the host marks them valid; otherwise
            // Transport keeps its defaults.
            transport.playing = (c->state & vst3::ProcessContext::kPlaying) != 0;
            transport.pos_samples = c->project_time_samples;
            if (c->state & vst3::ProcessContext::kTempoValid) transport.tempo = c->tempo;
            if (c->state & vst3::ProcessContext::kProjectTimeMusicValid) transport.pos_beats = c->project_time_music;
        }
        // Only an error status fails the call.
        return instance_.process(block, transport) == ProcessStatus::Error ? kResultFalse : kResultOk;
    }
    uint32_t getTailSamples() override {
        const uint32_t samples = instance_.tail_samples();
        // The framework's infinite-tail marker is translated to the VST3 one; other counts pass
        // through.
        return samples == framework::kInfiniteTail ? vst3::kInfiniteTail : samples;
    }

    // ---- IProcessContextRequirements ----

    uint32_t getProcessContextRequirements() override { return kContextNeeds; }

    // ---- IEditController ----

    tresult setComponentState(IBStream*) override { return kResultOk; }  // same object: already applied
    // Indices follow the instance's params list, and each parameter's VST3 id is its hash.
    int32_t getParameterCount() override { return int32_t(instance_.params().size()); }
    tresult getParameterInfo(int32_t index, ParameterInfo& info) override {
        const auto& params = instance_.params();
        if (index < 0 || size_t(index) >= params.size()) return kInvalidArgument;
        const HostParam& hp = params[size_t(index)];
        info = {};
        info.id = hp.hash;
        copy_text_utf16(info.title, std::size(info.title), hp.param->name());
        info.step_count = hp.param->step_count();
        info.default_normalized_value = hp.param->default_normalized();
        info.unit_id = 0;
        // Every parameter is automatable, and enums are shown as lists.
        info.flags = ParameterInfo::kCanAutomate | (hp.param->kind() == ParamKind::Enum ? ParameterInfo::kIsList : 0);
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID id, ParamValue value, String128 string) override {
        const HostParam* hp = instance_.find(id);
        if (!hp || !string || !std::isfinite(value)) return kInvalidArgument;
        // The host field holds 128 units, so the text is cut to 127 plus the terminator.
        copy_text_utf16(string, 128, hp->param->normalized_to_text(float(value), true));
        return kResultOk;
    }
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& value) override {
        const HostParam* hp = instance_.find(id);
        if (!hp || !string) return kInvalidArgument;
        // The host text is read up to 128 units or its terminator, converted to UTF-8 and parsed;
        // unreadable text gives kResultFalse.
        auto normalized = hp->param->text_to_normalized(utf16_to_utf8(string, 128));
        if (!normalized) return kResultFalse;
        value = *normalized;
        return kResultOk;
    }
    ParamValue normalizedParamToPlain(ParamID id, ParamValue value) override {
        const HostParam* hp = instance_.find(id);
        // An unknown id passes the value through unchanged.
        return hp ? hp->param->preview_plain(float(value)) : value;
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue plain) override {
        const HostParam* hp = instance_.find(id);
        return hp ? hp->param->preview_normalized(float(plain)) : plain;
    }
    ParamValue getParamNormalized(ParamID id) override {
        const HostParam* hp = instance_.find(id);
        return hp ? hp->param->normalized() : 0.0;
    }
    tresult setParamNormalized(ParamID id, ParamValue value) override {
        const HostParam* hp = instance_.find(id);
        if (!hp) return kInvalidArgument;
        if (!hp->param->set_normalized(float(value))) return kResultFalse;
        // A change from the host is also pushed to the editor so its display follows.
        if (HostEditor* editor = instance_.editor()) editor->param_value_changed(hp->id, hp->param->normalized());
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* handler) override {
        // The new handler is referenced before the old one is released, so setting the same
        // handler again keeps it alive.
        if (handler) handler->addRef();
        if (handler_) handler_->release();
        handler_ = handler;
        return kResultOk;
    }
    IPlugView* createView(FIDString name) override {
        // A view is made only when the instance has an editor and the host asks for "editor"; the
        // view takes its own reference on this component.
        if (!instance_.editor() || !name || std::strcmp(name, "editor") != 0) return nullptr;
        return new View(*this);
    }

    // ---- IMidiMapping ----

    tresult getMidiControllerAssignment(int32_t, int16_t, int16_t, ParamID&) override { return kResultFalse; }

    // ---- INoteExpressionController ----

    int32_t getNoteExpressionCount(int32_t, int16_t) override { return 0; }
    tresult getNoteExpressionInfo(int32_t, int16_t, int32_t, NoteExpressionTypeInfo&) override { return kResultFalse; }
    tresult getNoteExpressionStringByValue(int32_t, int16_t, uint32_t, double, String128) override {
        return kResultFalse;
    }
    tresult getNoteExpressionValueByString(int32_t, int16_t, uint32_t, const TChar*, double&) override {
        return kResultFalse;
    }

    // ---- IUnitInfo: one root unit, no programs ----

    int32_t getUnitCount() override { return 1; }
    tresult getUnitInfo(int32_t index, UnitInfo& info) override {
        if (index != 0) return kInvalidArgument;
        info = {};
        info.id = 0;
        info.parent_unit_id = -1;
        info.program_list_id = -1;
        copy_text_utf16(info.name, std::size(info.name), "Root");
        return kResultOk;
    }
    int32_t getProgramListCount() override { return 0; }
    tresult getProgramListInfo(int32_t, ProgramListInfo&) override { return kInvalidArgument; }
    tresult getProgramName(ProgramListID, int32_t, String128) override { return kInvalidArgument; }
    tresult getProgramInfo(ProgramListID, int32_t, const char*, String128) override { return kInvalidArgument; }
    tresult hasProgramPitchNames(ProgramListID, int32_t) override { return kResultFalse; }
    tresult getProgramPitchName(ProgramListID, int32_t, int16_t, String128) override { return kResultFalse; }
    UnitID getSelectedUnit() override { return 0; }
    tresult selectUnit(UnitID id) override { return id == 0 ? kResultOk : kInvalidArgument; }
    tresult getUnitByBus(int32_t, int32_t, int32_t, int32_t, UnitID& id) override {
        id = 0;
        return kResultOk;
    }
    tresult setUnitProgramData(int32_t, int32_t, IBStream*) override { return kResultFalse; }

private:
    RefCount refs_;
    Instance instance_;
    EditQueue edits_;
    std::shared_ptr<EditContext> context_;
    std::mutex view_mutex_;
    View* view_ = nullptr;
    IComponentHandler* handler_ = nullptr;
    double sample_rate_ = 0.0;
    int32_t max_block_ = 0;
};

View::View(Component& owner) : owner_(owner) {
    // The view holds a reference on the component for its whole life and registers itself to
    // receive resize requests.
    owner_.addRef();
    owner_.set_view(this);
}

View::~View() {
    // The window closes and the timer stops before the frame is released; forget_view runs before
    // the component reference is dropped, since that release may delete the component.
    window_.reset();
    stop_timer();
    if (frame_) frame_->release();
    owner_.forget_view(this);
    owner_.release();
}

tresult View::attached(void* parent, FIDString type) {
    if (isPlatformTypeSupported(type) != kResultTrue || !parent) return kResultFalse;
    HostEditor* editor = owner_.instance().editor();
    // The X11 parent handle is passed as an integer, together with the shared edit context that
    // carries edits and resize requests.
    window_ = editor->spawn(ParentWindow{ParentWindow::Api::X11, uint64_t(reinterpret_cast<uintptr_t>(parent)), nullptr},
                            owner_.context());
    return window_ ? kResultOk : kResultFalse;
}

tresult View::removed() {
    window_.reset();
    owner_.send_edits();  // gestures the editor ended while closing
    return kResultOk;
}

tresult View::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    const auto [w, h] = owner_.instance().editor()->size();
    *size = {0, 0, int32_t(w), int32_t(h)};
    return kResultOk;
}

tresult View::setFrame(IPlugFrame* frame) {
    // Any timer from a previous frame stops before the frame changes, so a null frame leaves the
    // view with no timer.
    stop_timer();
    if (frame) frame->addRef();
    if (frame_) frame_->release();
    frame_ = frame;
    if (!frame_) return kResultOk;
    void* loop = nullptr;
    // The run loop is obtained through the frame's queryInterface, and the reference that call
    // returns is released in stop_timer.
    if (frame_->queryInterface(reinterpret_cast<const char*>(kIRunLoopIid.data()), &loop) == kResultOk && loop) {
        run_loop_ = static_cast<IRunLoop*>(loop);
        // If the timer cannot be registered, the run loop is released again.
        if (run_loop_->registerTimer(this, kEditTimerMs) != kResultOk) stop_timer();
    } else {
        // Without a timer, queued edits reach the host only when the view is removed.
        log(LogLevel::Warn, "the host's plug frame offers no run loop; editor edits cannot reach it");
    }
    return kResultOk;
}

void View::stop_timer() {
    if (!run_loop_) return;
    run_loop_->unregisterTimer(this);
    run_loop_->release();
    run_loop_ = nullptr;
}

tresult View::setContentScaleFactor(float factor) {
    HostEditor* editor = owner_.instance().editor();
    // Non-finite or non-positive factors are refused before they reach the editor.
    return std::isfinite(factor) && factor > 0.0f && editor->set_scale_factor(factor) ? kResultOk : kResultFalse;
}

void View::onTimer() {
    owner_.send_edits();
    // Swapping the flag to false means requests made between ticks give one resize; without a
    // frame the request is dropped.
    if (resize_pending_.exchange(false) && frame_) {
        ViewRect rect{};
        getSize(&rect);
        frame_->resizeView(this, &rect);
    }
}

}  // namespace

// The new object starts with one reference, which goes to the caller.
IComponent* create_vst3_component() { return new Component(); }

}  // namespace framework
