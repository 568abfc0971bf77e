#pragma once
// A small CLAP host for tests: loads a plug-in library (or takes an entry
// record directly), creates instances and drives them as a DAW does.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/clap/abi.h"
#include "song.h"

namespace testhost {

namespace clap = framework::clap;

class ClapLibrary {
public:
    // dlopen the file and call its entry's init; check ok() afterwards.
    explicit ClapLibrary(const std::string& path);
    // An entry record linked into this program.
    explicit ClapLibrary(const clap::PluginEntry* entry);
    ~ClapLibrary();
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    bool ok() const { return entry_ != nullptr && initialised_; }
    const std::string& error() const { return error_; }
    const clap::PluginEntry* entry() const { return entry_; }
    const clap::PluginFactory* factory() const;

private:
    void* handle_ = nullptr;
    const clap::PluginEntry* entry_ = nullptr;
    bool initialised_ = false;
    std::string error_;
};

// Events a host sends in one block.
class EventList {
public:
    EventList();
    void add_param_value(uint32_t id, double value);
    void add_param_mod(uint32_t id, double amount);
    void clear() { events_.clear(); }
    const clap::InputEvents* input() const { return &in_; }
    const clap::OutputEvents* output() const { return &out_; }
    // Events the plug-in pushed into output().
    const std::vector<clap::EventParamValue>& pushed() const { return pushed_; }
    void clear_pushed() { pushed_.clear(); }
    // Refuse every push from now on (a full host queue).
    void set_refuse(bool refuse) { refuse_ = refuse; }

private:
    std::vector<clap::EventParamValue> events_;
    std::vector<clap::EventParamValue> pushed_;  // gestures stored in the same record shape
    bool refuse_ = false;
    clap::InputEvents in_{};
    clap::OutputEvents out_{};
};

// Counted from any thread: an open editor calls from its own.
struct HostCalls {
    std::atomic<int> request_flush{0};
    std::atomic<int> request_resize{0};
    std::atomic<uint32_t> resize_width{0};
    std::atomic<uint32_t> resize_height{0};
};

class ClapInstance {
public:
    // Creates and initialises the plug-in; check ok().
    ClapInstance(const ClapLibrary& library, const char* plugin_id);
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    bool ok() const { return plugin_ != nullptr; }
    const clap::Plugin* plugin() const { return plugin_; }
    const HostCalls& calls() const { return *calls_; }

    template <class Ext>
    const Ext* ext(const char* id) const {
        return static_cast<const Ext*>(plugin_->get_extension(plugin_, id));
    }

    bool activate(double sample_rate, uint32_t max_frames);
    void deactivate();

    // The tail "clap.tail" reports, in samples: how long a host that stops a
    // plug-in after silent input keeps calling process once the input falls
    // silent. None without the extension.
    std::optional<uint32_t> tail() const;
    // Hosts read any tail from INT32_MAX up as one that never ends.
    static bool tail_is_infinite(uint32_t samples) { return samples >= uint32_t(INT32_MAX); }

    // The transport sent with every block, as a DAW sends it: tempo, playing
    // flag, time signature 4/4 and the song position on both timelines (or on
    // the beats timeline alone, as some hosts do). Each block moves it on.
    Song& song() { return song_; }
    void set_beats_only(bool beats_only) { beats_only_ = beats_only; }

    // Runs one block. `outputs` may alias `inputs` (in place). No aux port
    // is given when aux is null and aux_channels is 0 and give_aux_port is false.
    int32_t process(float* const* inputs, uint32_t in_channels, float* const* outputs, uint32_t out_channels,
                    float* const* aux, uint32_t aux_channels, uint32_t frames, const EventList* events = nullptr,
                    bool give_aux_port = true);

    std::optional<std::vector<uint8_t>> save_state();
    bool load_state(const std::vector<uint8_t>& bytes);

private:
    clap::Host host_{};
    std::unique_ptr<HostCalls> calls_;
    const clap::Plugin* plugin_ = nullptr;
    bool active_ = false;
    double sample_rate_ = 48000.0;
    Song song_;
    bool beats_only_ = false;
};

// A host input stream over bytes, handing out at most `chunk` bytes per read.
struct ByteReader {
    explicit ByteReader(std::vector<uint8_t> bytes, uint64_t chunk = UINT64_MAX);
    std::vector<uint8_t> bytes;
    uint64_t pos = 0;
    uint64_t chunk;
    uint64_t reads = 0;
    clap::InputStream stream{};
};

struct ByteWriter {
    ByteWriter();
    std::vector<uint8_t> bytes;
    clap::OutputStream stream{};
};

// A stored state: the length as eight little-endian bytes (or `declared` in
// its place), then the document.
std::vector<uint8_t> clap_framed(std::string_view doc, uint64_t declared);
inline std::vector<uint8_t> clap_framed(std::string_view doc) { return clap_framed(doc, doc.size()); }

}  // namespace testhost
