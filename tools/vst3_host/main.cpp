// vst3_host PATH: scans a VST3 module and drives its audio class once as a DAW
// does (create, read the tail, activate, process, save, restore into a second
// instance, release). Prints what it sees; exits non-zero when anything fails.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "vst3_host.h"

using namespace testhost;
using namespace framework::vst3;

namespace {

// Prints the reason to stderr and returns 1, so main can hand back its result directly as the exit
// code.
int fail(const char* what) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    return 1;
}

// Keeps each ASCII code unit and turns every other UTF-16 unit into '?', stopping at the
// terminating zero; for example u"Bus é" becomes "Bus ?".
std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

// Prints the reported tail either as a sample count or as "infinite" when it equals the
// interface's infinite-tail value.
void print_tail(const Vst3Instance& inst, const char* when) {
    const uint32_t samples = inst.tail();
    std::string text = "infinite";
    if (!Vst3Instance::tail_is_infinite(samples)) {
        char buf[16];
        // to_chars writes no terminator, so the text is taken only up to the returned end pointer;
        // 16 chars hold the 10 digits of the largest uint32.
        text.assign(buf, std::to_chars(buf, buf + sizeof buf, samples).ptr);
        text += " samples";
    }
    std::printf("  tail %s: %s\n", when, text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: vst3_host PATH");
    Vst3Library lib(argv[1]);
    if (!lib.ok()) return fail(lib.error().c_str());
    PFactoryInfo finfo{};
    if (lib.factory()->getFactoryInfo(&finfo) != kResultOk) return fail("getFactoryInfo");
    std::printf("factory: vendor %s, url %s, email %s\n", finfo.vendor, finfo.url, finfo.email);
    const int32_t count = lib.factory()->countClasses();
    for (int32_t i = 0; i < count; ++i) {
        PClassInfo2 info{};
        if (lib.factory()->getClassInfo2(i, &info) != kResultOk) return fail("getClassInfo2");
        std::printf("class %d \"%s\" (%s) %s, version %s, %s\n", i, info.name, info.category, info.sub_categories,
                    info.version, info.sdk_version);
    }
    // The instance is created from the factory's class 0, whatever the class list above contains.
    Vst3Instance inst(lib);
    if (!inst.ok()) return fail("createInstance");
    for (int32_t dir : {kInput, kOutput}) {
        for (int32_t b = 0; b < inst.component->getBusCount(kAudio, dir); ++b) {
            BusInfo bus{};
            if (inst.component->getBusInfo(kAudio, dir, b, bus) != kResultOk) return fail("getBusInfo");
            std::printf("  %s bus %d \"%s\" %d channels%s\n", dir == kInput ? "input" : "output", b,
                        narrow(bus.name).c_str(), bus.channel_count, bus.bus_type == kMain ? " (main)" : "");
        }
    }
    // Bus 0 of the audio outputs gives the channel count used for both the input and the output
    // buffers.
    BusInfo main_out{};
    inst.component->getBusInfo(kAudio, kOutput, 0, main_out);
    const int32_t channels = main_out.channel_count;
    print_tail(inst, "before activation");
    constexpr int32_t kFrames = 256;
    if (!inst.activate(48000.0, kFrames)) return fail("activate");
    print_tail(inst, "after activation");
    std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(kFrames)));
    // The copy is made while the input is still all zeros, so the output starts silent and only
    // equals the input afterwards if the plug-in wrote the input through.
    auto out = in;
    std::vector<float*> in_ptr, out_ptr;
    for (int32_t c = 0; c < channels; ++c) {
        // A sawtooth with a period of 50 frames running from -0.5 to 0.48, raised by 0.01 per
        // channel so the channels differ; channel 1 at frame 60 gives 10/50 - 0.5 + 0.01 = -0.29.
        for (int32_t n = 0; n < kFrames; ++n) in[size_t(c)][size_t(n)] = float(n % 50) / 50.0f - 0.5f + float(c) * 0.01f;
        in_ptr.push_back(in[size_t(c)].data());
        out_ptr.push_back(out[size_t(c)].data());
    }
    // No aux buffers and no parameter changes; give_aux_bus false sends only the main input bus.
    if (inst.process(in_ptr.data(), channels, out_ptr.data(), channels, nullptr, 0, kFrames, nullptr, false) != kResultOk)
        return fail("process");
    std::printf("  processed %d frames on %d channels: %s\n", kFrames, channels,
                out == in ? "output equals input" : "output differs from input");
    auto state = inst.save_state();
    if (!state) return fail("getState");
    std::printf("  state: %zu bytes\n", state->size());
    // The saved bytes go into a fresh instance, and only whether setState accepts them is checked.
    Vst3Instance second(lib);
    if (!second.ok() || second.load_state(*state) != kResultOk) return fail("setState");
    std::printf("  state restored into a second instance\nOK\n");
    return 0;
}
