// clap_host PATH: scans a CLAP plug-in file and drives each plug-in once as a
// DAW does (create, read the tail, activate, process, save, restore into a
// second instance, destroy). Prints what it sees; exits non-zero when anything
// fails.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "clap_host.h"

using namespace testhost;

namespace {

// Prints the reason and returns 1, so main can return fail(...) directly as its exit status.
int fail(const char* what) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    return 1;
}

void print_tail(const ClapInstance& inst, const char* when) {
    const std::optional<uint32_t> samples = inst.tail();
    std::string text = "none (no clap.tail)";
    // Three outcomes: no extension, a count read as infinite, or the count formatted as a number.
    if (samples && ClapInstance::tail_is_infinite(*samples)) {
        text = "infinite";
    } else if (samples) {
        // 16 chars hold any uint32_t, which has at most 10 digits.
        char buf[16];
        text.assign(buf, std::to_chars(buf, buf + sizeof buf, *samples).ptr);
        text += " samples";
    }
    std::printf("  tail %s: %s\n", when, text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: clap_host PATH");
    ClapLibrary lib(argv[1]);
    if (!lib.ok()) return fail(lib.error().c_str());
    const clap::PluginFactory* factory = lib.factory();
    if (!factory) return fail("no plug-in factory");
    const uint32_t count = factory->get_plugin_count(factory);
    for (uint32_t i = 0; i < count; ++i) {
        const clap::PluginDescriptor* d = factory->get_plugin_descriptor(factory, i);
        if (!d) return fail("no descriptor");
        std::printf("plugin %s \"%s\" by %s, version %s: %s\n", d->id, d->name, d->vendor, d->version, d->description);
        // features is a null-terminated list; a null list prints nothing.
        for (const char* const* f = d->features; f && *f; ++f) std::printf("  feature %s\n", *f);

        ClapInstance inst(lib, d->id);
        if (!inst.ok()) return fail("create_plugin");
        auto* ports = inst.ext<clap::PluginAudioPorts>(clap::kExtAudioPorts);
        if (!ports) return fail("no audio ports");
        // Ends as the channel count of the last main output port seen. With no main output it
        // stays 0, and process then runs on no channels.
        uint32_t channels = 0;
        // Lists the input ports first, then the output ports, for the printout.
        for (bool input : {true, false}) {
            for (uint32_t p = 0; p < ports->count(inst.plugin(), input); ++p) {
                clap::AudioPortInfo info{};
                if (!ports->get(inst.plugin(), p, input, &info)) return fail("audio port info");
                std::printf("  %s port %u \"%s\" %u channels%s\n", input ? "input" : "output", info.id, info.name,
                            info.channel_count, (info.flags & clap::kAudioPortIsMain) ? " (main)" : "");
                if (!input && (info.flags & clap::kAudioPortIsMain)) channels = info.channel_count;
            }
        }
        print_tail(inst, "before activation");
        constexpr uint32_t kFrames = 256;
        if (!inst.activate(48000.0, kFrames)) return fail("activate");
        print_tail(inst, "after activation");
        // out is copied from in before in is filled, so it starts as silence. out == in afterwards
        // therefore means the plug-in reproduced the input exactly.
        std::vector<std::vector<float>> in(channels, std::vector<float>(kFrames)), out = in;
        std::vector<float*> in_ptr, out_ptr;
        for (uint32_t c = 0; c < channels; ++c) {
            // A sawtooth from -0.5 up to 0.48 repeating every 50 frames, offset by 0.01 per
            // channel so the channels differ.
            for (uint32_t n = 0; n < kFrames; ++n) in[c][n] = float(n % 50) / 50.0f - 0.5f + float(c) * 0.01f;
            in_ptr.push_back(in[c].data());
            out_ptr.push_back(out[c].data());
        }
        const int32_t status =
            inst.process(in_ptr.data(), channels, out_ptr.data(), channels, nullptr, 0, kFrames, nullptr, false);
        // Only kProcessError counts as a failure; every other status is accepted.
        if (status == clap::kProcessError) return fail("process");
        std::printf("  processed %u frames on %u channels: %s\n", kFrames, channels,
                    out == in ? "output equals input" : "output differs from input");
        auto state = inst.save_state();
        if (!state) return fail("state save");
        std::printf("  state: %zu bytes\n", state->size());
        // A fresh instance of the same plug-in, created while the first one still exists, must
        // accept the saved bytes.
        ClapInstance second(lib, d->id);
        if (!second.ok() || !second.load_state(*state)) return fail("state restore");
        std::printf("  state restored into a second instance\n");
    }
    std::printf("OK\n");
    return 0;
}
