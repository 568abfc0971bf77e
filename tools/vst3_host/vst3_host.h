#pragma once
// A small VST3 host for tests: loads a module (or takes its factory function
// directly), creates the component and drives it as a DAW does.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/vst3/abi.h"
#include "published_ids.h"
#include "song.h"

namespace testhost {

namespace vst3 = framework::vst3;

using GetFactoryFn = vst3::IPluginFactory* (*)();

// An interface id in the form queryInterface and createInstance take.
inline const char* tuid(const vst3::Uid& u) { return reinterpret_cast<const char*>(u.data()); }

class Vst3Library {
public:
    // dlopen the module and call ModuleEntry; check ok().
    explicit Vst3Library(const std::string& path);
    // A module linked into this program.
    Vst3Library(GetFactoryFn get_factory, bool (*module_entry)(void*), bool (*module_exit)());
    ~Vst3Library();
    Vst3Library(const Vst3Library&) = delete;
    Vst3Library& operator=(const Vst3Library&) = delete;

    bool ok() const { return factory_ != nullptr; }
    const std::string& error() const { return error_; }
    // The factory this library holds one reference on.
    vst3::IPluginFactory3* factory() const { return factory_; }
    GetFactoryFn get_factory() const { return get_factory_; }

private:
    void open(GetFactoryFn get_factory, bool (*module_entry)(void*));

    void* handle_ = nullptr;
    GetFactoryFn get_factory_ = nullptr;
    bool (*module_exit_)() = nullptr;
    vst3::IPluginFactory3* factory_ = nullptr;
    std::string error_;
};

// An IBStream over bytes in memory; seeking can be made to fail.
class MemoryStream final : public vst3::IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    vst3::tresult read(void* buffer, int32_t num_bytes, int32_t* num_read) override;
    vst3::tresult write(void* buffer, int32_t num_bytes, int32_t* num_written) override;
    vst3::tresult seek(int64_t pos, int32_t mode, int64_t* result) override;
    vst3::tresult tell(int64_t* pos) override;

    std::vector<uint8_t> bytes_;
    int64_t pos_ = 0;
    bool fail_seek_ = false;
    int64_t claimed_extra_ = 0;  // the end a seek reports lies this far past the data
};

// One parameter change per queue, at sample 0.
class ParameterChanges final : public vst3::IParameterChanges {
public:
    void add(vst3::ParamID id, double value);

    vst3::tresult queryInterface(const vst3::TUID, void** obj) override {
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t getParameterCount() override { return int32_t(queues_.size()); }
    vst3::IParamValueQueue* getParameterData(int32_t index) override;
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID&, int32_t&) override { return nullptr; }

private:
    class Queue final : public vst3::IParamValueQueue {
    public:
        Queue(vst3::ParamID id, double value) : id_(id), value_(value) {}
        vst3::tresult queryInterface(const vst3::TUID, void** obj) override {
            *obj = nullptr;
            return vst3::kNoInterface;
        }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        vst3::ParamID getParameterId() override { return id_; }
        int32_t getPointCount() override { return 1; }
        vst3::tresult getPoint(int32_t index, int32_t& offset, vst3::ParamValue& value) override;
        vst3::tresult addPoint(int32_t, vst3::ParamValue, int32_t&) override { return vst3::kResultFalse; }

    private:
        vst3::ParamID id_;
        double value_;
    };
    std::vector<Queue> queues_;
};

// Records what the plug-in reports through IComponentHandler.
class ComponentHandler final : public vst3::IComponentHandler {
public:
    vst3::tresult queryInterface(const vst3::TUID, void** obj) override {
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    vst3::tresult beginEdit(vst3::ParamID id) override;
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult endEdit(vst3::ParamID id) override;
    vst3::tresult restartComponent(int32_t) override { return vst3::kResultOk; }

    std::atomic<uint32_t> refs{1};
    // "begin", "perform", "end" with the id and value, and the thread of each call
    std::vector<std::pair<std::string, std::pair<vst3::ParamID, double>>> edits;
    std::vector<std::thread::id> edit_threads;
};

// The host's frame around a plug view, with a run loop whose timer the host
// fires by hand (tick) on its UI thread.
class PlugFrame final : public vst3::IPlugFrame, public vst3::IRunLoop {
public:
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    vst3::tresult resizeView(vst3::IPlugView*, vst3::ViewRect* rect) override;
    vst3::tresult registerEventHandler(vst3::IEventHandler*, int) override { return vst3::kResultFalse; }
    vst3::tresult unregisterEventHandler(vst3::IEventHandler*) override { return vst3::kResultOk; }
    vst3::tresult registerTimer(vst3::ITimerHandler* handler, uint64_t) override;
    vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override;

    void tick() {
        if (timer) timer->onTimer();
    }

    vst3::ITimerHandler* timer = nullptr;
    int resizes = 0;
    vst3::ViewRect resized{};
};

class Vst3Instance {
public:
    // createInstance with IComponent, then the processor and controller interfaces; check ok().
    explicit Vst3Instance(const Vst3Library& library);
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    bool ok() const { return component && processor && controller; }

    // setupProcessing, setActive(true), setProcessing(true).
    bool activate(double sample_rate, int32_t max_block);
    void deactivate();

    // The tail getTailSamples reports: how long a host that suspends a
    // plug-in after silent input keeps calling process once the input falls
    // silent.
    uint32_t tail() const { return processor->getTailSamples(); }
    static bool tail_is_infinite(uint32_t samples) { return samples == vst3::kInfiniteTail; }

    // The transport sent with every block, as a DAW fills the process context:
    // tempo, playing flag, time signature 4/4, project time in samples and in
    // quarter notes, bar position. Each block moves it on.
    Song& song() { return song_; }

    // One block; aux is left out when give_aux_bus is false.
    vst3::tresult process(float* const* inputs, int32_t in_channels, float* const* outputs, int32_t out_channels,
                          float* const* aux, int32_t aux_channels, int32_t frames,
                          vst3::IParameterChanges* changes = nullptr, bool give_aux_bus = true);

    std::optional<std::vector<uint8_t>> save_state();
    vst3::tresult load_state(const std::vector<uint8_t>& bytes);

    vst3::IComponent* component = nullptr;
    vst3::IAudioProcessor* processor = nullptr;
    vst3::IEditController* controller = nullptr;

private:
    bool active_ = false;
    double sample_rate_ = 48000.0;
    Song song_;
};

}  // namespace testhost
