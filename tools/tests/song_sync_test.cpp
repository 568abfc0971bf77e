// A tempo-synced modulator through both wrappers, driven by hosts that play a
// song as DAWs do: at one song position every instance plays the same phase,
// whatever it played before.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "clap_host.h"
#include "framework/param.h"
#include "signal.h"
#include "vst3_host.h"

using namespace testhost;
using framework::param_hash;

namespace {

constexpr uint32_t kBlock = 512;

// One instance behind either host. Parameters are set as normalised values
// before activation; blocks are stereo, in place, without a sidechain.
class Player {
public:
    virtual ~Player() = default;
    virtual Song& song() = 0;
    virtual void set(const char* id, double normalized) = 0;
    virtual bool activate(double sample_rate) = 0;
    // What a host does when it stops and restarts processing: the filter
    // forgets its signal, the modulator keeps its phase.
    virtual void restart() = 0;
    virtual void process(Signal& io, uint32_t offset, uint32_t frames) = 0;

    // All of `io`, in host blocks.
    void play(Signal& io) {
        for (uint32_t at = 0; at < io.data[0].size(); at += kBlock) process(io, at, kBlock);
    }
};

class ClapPlayer final : public Player {
public:
    ClapPlayer(const ClapLibrary& lib, bool beats_only) : inst_(lib, "zorvik.pemrix") {
        inst_.set_beats_only(beats_only);
    }
    Song& song() override { return inst_.song(); }
    void set(const char* id, double normalized) override {
        auto* params = inst_.ext<clap::PluginParams>(clap::kExtParams);
        clap::ParamInfo info{};
        for (uint32_t i = 0; params->get_info(inst_.plugin(), i, &info); ++i)
            if (info.id == param_hash(id)) break;
        EventList ev;
        ev.add_param_value(param_hash(id), normalized * info.max_value);
        params->flush(inst_.plugin(), ev.input(), ev.output());
    }
    bool activate(double sample_rate) override { return inst_.activate(sample_rate, kBlock); }
    void restart() override { inst_.plugin()->reset(inst_.plugin()); }
    void process(Signal& io, uint32_t offset, uint32_t frames) override {
        float* ch[2] = {io.data[0].data() + offset, io.data[1].data() + offset};
        ASSERT_EQ(inst_.process(ch, 2, ch, 2, nullptr, 0, frames), clap::kProcessContinue);
    }

private:
    ClapInstance inst_;
};

class Vst3Player final : public Player {
public:
    explicit Vst3Player(const Vst3Library& lib) : inst_(lib) {}
    Song& song() override { return inst_.song(); }
    void set(const char* id, double normalized) override {
        inst_.controller->setParamNormalized(param_hash(id), normalized);
    }
    bool activate(double sample_rate) override { return inst_.activate(sample_rate, kBlock); }
    void restart() override {
        inst_.processor->setProcessing(false);
        inst_.processor->setProcessing(true);
    }
    void process(Signal& io, uint32_t offset, uint32_t frames) override {
        float* ch[2] = {io.data[0].data() + offset, io.data[1].data() + offset};
        ASSERT_EQ(inst_.process(ch, 2, ch, 2, nullptr, 0, int32_t(frames)), framework::vst3::kResultOk);
    }

private:
    Vst3Instance inst_;
};

class SongSync : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clap_ = new ClapLibrary(PEMRIX_CLAP_PATH);
        vst3_ = new Vst3Library(PEMRIX_VST3_PATH);
    }
    static void TearDownTestSuite() {
        delete clap_;
        delete vst3_;
    }
    void SetUp() override {
        ASSERT_TRUE(clap_->ok()) << clap_->error();
        ASSERT_TRUE(vst3_->ok()) << vst3_->error();
    }

    struct Host {
        const char* name;
        std::function<std::unique_ptr<Player>()> make;
    };
    static std::vector<Host> hosts() {
        return {{"CLAP, seconds and beats timelines", [] { return std::make_unique<ClapPlayer>(*clap_, false); }},
                {"CLAP, beats timeline only", [] { return std::make_unique<ClapPlayer>(*clap_, true); }},
                {"VST3", [] { return std::make_unique<Vst3Player>(*vst3_); }}};
    }

    // A sine modulator synced to one cycle per beat (four sixteenths) sweeping
    // the cutoff by eight octaves, at the given quality.
    static std::unique_ptr<Player> synced(const Host& host, double quality, double sample_rate) {
        auto p = host.make();
        p->set("moty", 0.0);          // Sine
        p->set("mofrsy", 4.0 / 64.0);
        p->set("frcv", 0.9);          // (0.9 * 20 - 10) octaves
        p->set("xsmpl", quality);
        EXPECT_TRUE(p->activate(sample_rate));
        return p;
    }

    static ClapLibrary* clap_;
    static Vst3Library* vst3_;
};
ClapLibrary* SongSync::clap_ = nullptr;
Vst3Library* SongSync::vst3_ = nullptr;

TEST_F(SongSync, InstancesWithDifferentHistoriesPlayAlikeAtOneSongPosition) {
    constexpr int64_t kMeeting = 480'000 + 333;  // ten seconds in, inside a block
    for (const Host& host : hosts()) {
        SCOPED_TRACE(host.name);
        auto a = synced(host, 1.0 / 3.0, 48000.0);
        auto b = synced(host, 1.0 / 3.0, 48000.0);
        // a plays the song from its start; b plays elsewhere, part of it with the
        // transport stopped (its modulator running free), then the host jumps.
        Signal history_a(2, 20 * kBlock, 1), history_b(2, 7 * kBlock, 2);
        a->play(history_a);
        b->song().position = 5'000;
        b->song().playing = false;
        b->play(history_b);
        b->song().playing = true;
        b->play(history_b);

        for (Player* p : {a.get(), b.get()}) {
            p->song().position = kMeeting;
            p->restart();
        }
        Signal out_a(2, 8 * kBlock, 3), out_b = out_a;
        a->play(out_a);
        b->play(out_b);
        EXPECT_TRUE(out_a.same_bits(out_b));
        Signal in(2, 8 * kBlock, 3);
        EXPECT_FALSE(out_a.same_bits(in));  // the filter did run
    }
}

// Song positions near the top of the 64-bit range: the clock lock keeps to the
// formula (the sample rate makes the phase increment a power of two, so the
// phase at the far position is exactly that of a near one) and never
// overflows, at the highest quality.
TEST_F(SongSync, FarSongPositionsLockTheClockWithoutOverflow) {
    constexpr double kX16 = 1.0;
    constexpr int64_t kNear = 3 << 12;  // three quarters of a cycle at 32768 Hz and 120 beats per minute
    const Host vst3 = hosts().back();
    auto far = synced(vst3, kX16, 32768.0);
    auto near = synced(vst3, kX16, 32768.0);
    // 2^59 samples from the near position: a whole number of cycles.
    far->song().position = (int64_t(1) << 59) + kNear;
    near->song().position = kNear;
    Signal out_far(2, 8 * kBlock, 4), out_near = out_far;
    far->play(out_far);
    near->play(out_near);
    EXPECT_TRUE(out_far.same_bits(out_near));

    auto last = synced(vst3, kX16, 32768.0);
    last->song().position = INT64_MAX - kBlock;
    Signal out(2, 4 * kBlock, 5);
    last->play(out);
    for (const auto& ch : out.data)
        for (float v : ch) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
