/*
 * Implements the test host's objects: Vst3Library loads a module and keeps one IPluginFactory3
 * reference, and Vst3Instance creates class 0 from that factory and drives it through activation,
 * process blocks and state save and restore. MemoryStream, ParameterChanges, ComponentHandler and
 * PlugFrame are host-side objects handed to the plug-in; apart from ComponentHandler's counter
 * their reference counts do nothing, so they live exactly as long as the test that owns them.
 * Interface ids are always compared against the published bytes. The library's destructor runs
 * ModuleExit and dlclose, so instances made from it are to be destroyed first.
 */
#include "vst3_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testhost {

using namespace framework::vst3;

Vst3Library::Vst3Library(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here; RTLD_LOCAL keeps
    // the module's symbols out of the global namespace.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = dlerror();
        return;
    }
    auto get = reinterpret_cast<GetFactoryFn>(dlsym(handle_, "GetPluginFactory"));
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
    module_exit_ = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"));
    // All three exports are required; otherwise error_ is set and ok() stays false.
    if (!get || !entry || !module_exit_) {
        error_ = "missing module exports";
        return;
    }
    open(get, entry);
}

// handle_ stays null here, so ModuleEntry receives null and the destructor skips dlclose.
Vst3Library::Vst3Library(GetFactoryFn get_factory, bool (*module_entry)(void*), bool (*module_exit)())
    : module_exit_(module_exit) {
    open(get_factory, module_entry);
}

void Vst3Library::open(GetFactoryFn get_factory, bool (*module_entry)(void*)) {
    if (!module_entry(handle_)) {
        error_ = "ModuleEntry failed";
        return;
    }
    // get_factory_ is set only after ModuleEntry succeeds, and the destructor checks it before
    // calling ModuleExit, so ModuleExit runs only when ModuleEntry did.
    get_factory_ = get_factory;
    IPluginFactory* f = get_factory();
    void* f3 = nullptr;
    if (!f || f->queryInterface(tuid(published::IPluginFactory3), &f3) != kResultOk) {
        error_ = "no IPluginFactory3";
        if (f) f->release();
        return;
    }
    // The reference from the factory function is dropped, leaving only the one queryInterface
    // added.
    f->release();
    factory_ = static_cast<IPluginFactory3*>(f3);
}

Vst3Library::~Vst3Library() {
    if (factory_) factory_->release();
    if (module_exit_ && get_factory_) module_exit_();
    if (handle_) dlclose(handle_);
}

tresult MemoryStream::queryInterface(const TUID iid, void** obj) {
    if (uid_equal(iid, published::IBStream) || uid_equal(iid, published::FUnknown)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult MemoryStream::read(void* buffer, int32_t num_bytes, int32_t* num_read) {
    // n is the bytes left, clamped to [0, num_bytes]: with 10 bytes, pos 8 and a request of 4, two
    // are read. A position past the data or a negative request reads nothing, still with
    // kResultOk.
    const int64_t n = std::clamp<int64_t>(int64_t(bytes_.size()) - pos_, 0, std::max(num_bytes, 0));
    std::memcpy(buffer, bytes_.data() + pos_, size_t(n));
    pos_ += n;
    if (num_read) *num_read = int32_t(n);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32_t num_bytes, int32_t* num_written) {
    if (num_bytes < 0) return kInvalidArgument;
    const auto* b = static_cast<const uint8_t*>(buffer);
    // Writing past the end grows the buffer, zero-filling any gap left by a seek past the data;
    // writing inside it overwrites.
    if (size_t(pos_) + size_t(num_bytes) > bytes_.size()) bytes_.resize(size_t(pos_) + size_t(num_bytes));
    std::memcpy(bytes_.data() + pos_, b, size_t(num_bytes));
    pos_ += num_bytes;
    if (num_written) *num_written = num_bytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64_t pos, int32_t mode, int64_t* result) {
    // With fail_seek_ set every seek fails and the position is unchanged.
    if (fail_seek_) return kResultFalse;
    // The end includes claimed_extra_: with 100 bytes and 20 extra, seeking 0 from the end gives
    // 120, where reads return nothing. Any mode other than set or current counts from the end.
    const int64_t end = int64_t(bytes_.size()) + claimed_extra_;
    const int64_t base = mode == kSeekSet ? 0 : mode == kSeekCur ? pos_ : end;
    pos_ = std::clamp<int64_t>(base + pos, 0, end);
    if (result) *result = pos_;
    return kResultOk;
}

tresult MemoryStream::tell(int64_t* pos) {
    if (!pos) return kInvalidArgument;
    *pos = pos_;
    return kResultOk;
}

// Each call adds its own queue; repeated ids are not merged.
void ParameterChanges::add(ParamID id, double value) { queues_.emplace_back(id, value); }

IParamValueQueue* ParameterChanges::getParameterData(int32_t index) {
    return index >= 0 && size_t(index) < queues_.size() ? &queues_[size_t(index)] : nullptr;
}

tresult ParameterChanges::Queue::getPoint(int32_t index, int32_t& offset, ParamValue& value) {
    // Each queue holds a single point, at offset 0.
    if (index != 0) return kInvalidArgument;
    offset = 0;
    value = value_;
    return kResultOk;
}

tresult ComponentHandler::beginEdit(ParamID id) {
    // edits and edit_threads are appended together, so the same index describes one call; begin
    // and end record the value 0.0.
    edits.push_back({"begin", {id, 0.0}});
    edit_threads.push_back(std::this_thread::get_id());
    return kResultOk;
}
tresult ComponentHandler::performEdit(ParamID id, ParamValue value) {
    edits.push_back({"perform", {id, value}});
    edit_threads.push_back(std::this_thread::get_id());
    return kResultOk;
}
tresult ComponentHandler::endEdit(ParamID id) {
    edits.push_back({"end", {id, 0.0}});
    edit_threads.push_back(std::this_thread::get_id());
    return kResultOk;
}

tresult PlugFrame::queryInterface(const TUID iid, void** obj) {
    const auto is = [&](const Uid& u) { return std::memcmp(iid, u.data(), u.size()) == 0; };
    // The run loop is found by querying the frame, and is returned through its own base pointer.
    if (is(published::IRunLoop)) {
        *obj = static_cast<IRunLoop*>(this);
        return kResultOk;
    }
    if (is(published::IPlugFrame) || is(published::FUnknown)) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
// Every call is counted; a null rect leaves the last recorded size.
tresult PlugFrame::resizeView(IPlugView*, ViewRect* rect) {
    ++resizes;
    if (rect) resized = *rect;
    return kResultOk;
}
// Holds one timer: a new registration replaces the earlier one, the interval is ignored, and
// tick() fires it.
tresult PlugFrame::registerTimer(ITimerHandler* handler, uint64_t) {
    timer = handler;
    return kResultOk;
}
tresult PlugFrame::unregisterTimer(ITimerHandler* handler) {
    if (handler == timer) timer = nullptr;
    return kResultOk;
}

Vst3Instance::Vst3Instance(const Vst3Library& library) {
    PClassInfo info{};
    // Any failure leaves the members null, so ok() is false.
    if (!library.factory() || library.factory()->getClassInfo(0, &info) != kResultOk) return;
    void* obj = nullptr;
    if (library.factory()->createInstance(info.cid, tuid(published::IComponent), &obj) != kResultOk) return;
    component = static_cast<IComponent*>(obj);
    // Initialized with no host context; the result is not checked.
    component->initialize(nullptr);
    if (component->queryInterface(tuid(published::IAudioProcessor), &obj) == kResultOk) processor = static_cast<IAudioProcessor*>(obj);
    if (component->queryInterface(tuid(published::IEditController), &obj) == kResultOk) controller = static_cast<IEditController*>(obj);
}

Vst3Instance::~Vst3Instance() {
    // Stops processing first, then releases the controller and processor before terminating and
    // releasing the component.
    deactivate();
    if (controller) controller->release();
    if (processor) processor->release();
    if (component) {
        component->terminate();
        component->release();
    }
}

bool Vst3Instance::activate(double sample_rate, int32_t max_block) {
    ProcessSetup setup{0, kSample32, max_block, sample_rate};
    if (processor->setupProcessing(setup) != kResultOk) return false;
    if (component->setActive(true) != kResultOk) return false;
    // active_ is set only once setActive succeeds, so deactivate undoes only a completed
    // activation; setProcessing's result is ignored.
    active_ = true;
    sample_rate_ = sample_rate;
    processor->setProcessing(true);
    return true;
}

void Vst3Instance::deactivate() {
    if (!active_) return;
    processor->setProcessing(false);
    component->setActive(false);
    active_ = false;
}

tresult Vst3Instance::process(float* const* inputs, int32_t in_channels, float* const* outputs, int32_t out_channels,
                              float* const* aux, int32_t aux_channels, int32_t frames, IParameterChanges* changes,
                              bool give_aux_bus) {
    // Slot 1 is the aux bus; with give_aux_bus false num_inputs is 1 and the plug-in never sees
    // it.
    AudioBusBuffers in[2]{};
    in[0].num_channels = in_channels;
    in[0].channel_buffers32 = const_cast<float**>(inputs);
    in[1].num_channels = aux_channels;
    in[1].channel_buffers32 = const_cast<float**>(aux);
    AudioBusBuffers out{};
    out.num_channels = out_channels;
    out.channel_buffers32 = const_cast<float**>(outputs);
    // The context's validity flags as the VST3 interface numbers them.
    enum : uint32_t {
        kPlaying = 1u << 1,
        kProjectTimeMusicValid = 1u << 9,
        kTempoValid = 1u << 10,
        kBarPositionValid = 1u << 11,
        kTimeSigValid = 1u << 13,
    };
    framework::vst3::ProcessContext context{};
    // Every validity flag is set on each block; only kPlaying follows the song.
    context.state = kTempoValid | kProjectTimeMusicValid | kBarPositionValid | kTimeSigValid |
                    (song_.playing ? kPlaying : 0u);
    context.sample_rate = sample_rate_;
    context.tempo = song_.tempo;
    context.project_time_samples = song_.position;
    context.project_time_music = song_.beats(sample_rate_);
    // The start of the current 4/4 bar in quarter notes: at 9.5 beats, floor(2.375) * 4 gives 8.0.
    context.bar_position_music = std::floor(context.project_time_music / 4.0) * 4.0;
    context.time_sig_numerator = 4;
    context.time_sig_denominator = 4;
    ProcessData data{};
    data.symbolic_sample_size = kSample32;
    data.num_samples = frames;
    data.num_inputs = give_aux_bus ? 2 : 1;
    data.num_outputs = 1;
    data.inputs = in;
    data.outputs = &out;
    data.input_parameter_changes = changes;
    data.process_context = &context;
    const tresult result = processor->process(data);
    // The song moves on whatever process returned; zero or negative frames leave it where it is.
    if (frames > 0) song_.advance(uint32_t(frames));
    return result;
}

std::optional<std::vector<uint8_t>> Vst3Instance::save_state() {
    MemoryStream s;
    if (component->getState(&s) != kResultOk) return std::nullopt;
    // Returns the whole buffer, regardless of where the stream's position ended.
    return s.bytes_;
}

tresult Vst3Instance::load_state(const std::vector<uint8_t>& bytes) {
    MemoryStream s(bytes);
    return component->setState(&s);
}

}  // namespace testhost
