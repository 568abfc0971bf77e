// The CLAP wrapper around the fake plug-in: parameters in host units, host
// events, the lifecycle, the audio path, the tail and the editor's traffic.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <thread>
#include <utility>

#include "clap_host.h"
#include "fake_plugin.h"
#include "framework/param.h"
#include "signal.h"

extern "C" const framework::clap::PluginEntry clap_entry;

using namespace testhost;
using framework::param_hash;

namespace {

class FakeClap : public ::testing::Test {
protected:
    void SetUp() override {
        fake::probe().clear();
        inst_ = std::make_unique<ClapInstance>(lib_, "test.fake");
        ASSERT_TRUE(inst_->ok());
        p_ = inst_->plugin();
        params_ = inst_->ext<clap::PluginParams>(clap::kExtParams);
    }
    void TearDown() override {
        inst_.reset();
        fake::probe().clear();
    }
    ClapLibrary lib_{&clap_entry};
    std::unique_ptr<ClapInstance> inst_;
    const clap::Plugin* p_ = nullptr;
    const clap::PluginParams* params_ = nullptr;
};

double value_of(const clap::PluginParams* params, const clap::Plugin* p, const char* id) {
    double v = -1;
    EXPECT_TRUE(params->get_value(p, param_hash(id), &v));
    return v;
}

TEST_F(FakeClap, ParametersInHostUnits) {
    ASSERT_EQ(params_->count(p_), 4u);
    struct Row {
        const char* id;
        const char* name;
        bool stepped;
        double max, def;
    };
    // Stepped parameters count in steps, continuous ones in 0..1.
    const Row rows[] = {{"gain", "Gain", false, 1.0, 0.1}, {"steps", "Steps", true, 4.0, 2.0},
                        {"mode", "Mode", true, 2.0, 0.0},   {"on", "On", true, 1.0, 1.0}};
    for (uint32_t i = 0; i < 4; ++i) {
        clap::ParamInfo info{};
        ASSERT_TRUE(params_->get_info(p_, i, &info));
        EXPECT_EQ(info.id, param_hash(rows[i].id));
        EXPECT_STREQ(info.name, rows[i].name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, rows[i].max);
        EXPECT_NEAR(info.default_value, rows[i].def, 1e-7);
        EXPECT_TRUE(info.flags & clap::kParamIsAutomatable);
        EXPECT_TRUE(info.flags & clap::kParamIsModulatable);
        EXPECT_EQ((info.flags & clap::kParamIsStepped) != 0, rows[i].stepped);
    }
    clap::ParamInfo info{};
    EXPECT_FALSE(params_->get_info(p_, 4, &info));
    EXPECT_EQ(value_of(params_, p_, "steps"), 2.0);

    char text[16];
    ASSERT_TRUE(params_->value_to_text(p_, param_hash("steps"), 3.0, text, sizeof text));
    EXPECT_STREQ(text, "3 u");
    ASSERT_TRUE(params_->value_to_text(p_, param_hash("gain"), 0.25, text, 3));
    EXPECT_STREQ(text, "2.");  // cut to the host's buffer, terminated
    double v = 0;
    ASSERT_TRUE(params_->text_to_value(p_, param_hash("steps"), "1", &v));
    EXPECT_EQ(v, 1.0);
    EXPECT_FALSE(params_->text_to_value(p_, param_hash("steps"), "many", &v));
    EXPECT_FALSE(params_->get_value(p_, 12345, &v));
    EXPECT_FALSE(params_->value_to_text(p_, 12345, 0.0, text, sizeof text));
}

TEST_F(FakeClap, HostEventsApplyBeforeTheBlock) {
    ASSERT_TRUE(inst_->activate(48000.0, 64));
    EventList ev;
    ev.add_param_value(param_hash("gain"), 0.5);   // plain 5
    ev.add_param_value(param_hash("steps"), 3.0);  // the fourth step
    ev.add_param_value(param_hash("mode"), std::nan(""));
    ev.add_param_value(777, 1.0);
    ev.add_param_mod(param_hash("on"), -1.0);
    Signal s(2, 16, 1);
    inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 16, &ev);
    EXPECT_EQ(fake::probe().gain_seen.load(), 5.0f);
    EXPECT_EQ(value_of(params_, p_, "gain"), 0.5);
    EXPECT_EQ(value_of(params_, p_, "steps"), 3.0);
    EXPECT_EQ(value_of(params_, p_, "mode"), 0.0);
    EXPECT_EQ(value_of(params_, p_, "on"), 1.0);  // modulation leaves the value
    EXPECT_TRUE(fake::probe().notices.empty());   // no editor calls from the audio thread

    // Outside processing, a flush reaches the editor too.
    inst_->deactivate();
    ev.clear();
    ev.add_param_value(param_hash("steps"), 1.0);
    params_->flush(p_, ev.input(), ev.output());
    EXPECT_EQ(value_of(params_, p_, "steps"), 1.0);
    EXPECT_EQ(fake::probe().notices, std::vector<std::string>{"value steps 0.25"});
}

TEST_F(FakeClap, LifecycleMapsHostCalls) {
    auto& probe = fake::probe();
    ASSERT_TRUE(p_->activate(p_, 44100.0, 1, 64));
    EXPECT_EQ(probe.take_ops(), std::vector<std::string>{"initialize 44100 2"});
    EXPECT_EQ(probe.jumps.load(), 4);  // every smoother lands on its value
    ASSERT_TRUE(p_->start_processing(p_));
    p_->reset(p_);
    EXPECT_EQ(probe.take_ops(), (std::vector<std::string>{"reset", "reset"}));
    Signal s(2, 8, 1);
    inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 8);
    EXPECT_EQ(probe.glides.load(), 4);
    // A state restored while active re-initialises and resets; smoothers jump.
    auto state = inst_->save_state();
    ASSERT_TRUE(state);
    probe.jumps = 0;
    ASSERT_TRUE(inst_->load_state(*state));
    EXPECT_EQ(probe.take_ops(), (std::vector<std::string>{"initialize 44100 2", "reset"}));
    EXPECT_EQ(probe.jumps.load(), 4);
    p_->stop_processing(p_);
    p_->deactivate(p_);
    EXPECT_EQ(probe.take_ops(), std::vector<std::string>{"deactivate"});
    // While inactive a restore only sets values.
    ASSERT_TRUE(inst_->load_state(*state));
    EXPECT_TRUE(probe.take_ops().empty());
    // Bad sample rates never reach the plug-in.
    for (double rate : {0.0, -1.0, double(std::nan("")), double(INFINITY)}) EXPECT_FALSE(p_->activate(p_, rate, 1, 64));
    EXPECT_TRUE(probe.take_ops().empty());
}

TEST_F(FakeClap, ProcessRunsInPlaceWithFlushToZeroAndAZeroSidechain) {
    ASSERT_TRUE(inst_->activate(48000.0, 64));
    // Control bits only; the low six are sticky exception flags any arithmetic sets.
    constexpr unsigned kControl = ~0x3fu;
    const unsigned host_mode = _mm_getcsr() & kControl;
    Signal in(2, 150, 3), aux(2, 150, 4);  // longer than the block size: run in pieces
    auto out = in.zeros();
    inst_->process(in.ptrs(), 2, out.ptrs(), 2, aux.ptrs(), 2, 150);
    for (size_t c = 0; c < 2; ++c)
        for (size_t n = 3; n < 150; ++n) ASSERT_EQ(out.data[c][n], in.data[c][n] * 2.0f) << c << " " << n;
    EXPECT_TRUE(fake::probe().ftz_seen.load());
    EXPECT_EQ(_mm_getcsr() & kControl, host_mode);
    EXPECT_GT(fake::probe().aux_abs_sum.load(), 0.0f);

    // No sidechain port, or a port without buffers: zeros of the layout's width.
    for (bool port : {false, true}) {
        fake::probe().aux_abs_sum = -1.0f;
        inst_->process(in.ptrs(), 2, out.ptrs(), 2, nullptr, port ? 2 : 0, 150, nullptr, port);
        EXPECT_EQ(fake::probe().aux_channels.load(), 2u);
        EXPECT_EQ(fake::probe().aux_abs_sum.load(), 0.0f);
    }
    // A sidechain narrower than the layout reads zeros for its missing channels.
    Signal mono_aux(1, 150, 5);
    inst_->process(in.ptrs(), 2, out.ptrs(), 2, mono_aux.ptrs(), 1, 150);
    EXPECT_EQ(fake::probe().aux_channels.load(), 2u);

    // Fewer output channels than the layout: nothing is processed.
    fake::probe().gain_seen = -1.0f;
    out = in.zeros();
    inst_->process(in.ptrs(), 2, out.ptrs(), 1, nullptr, 0, 150);
    EXPECT_EQ(fake::probe().gain_seen.load(), -1.0f);
    EXPECT_TRUE(std::equal(out.data[0].begin(), out.data[0].end(), in.data[0].begin()));
}

TEST_F(FakeClap, ABusyPluginPassesTheBlockThrough) {
    ASSERT_TRUE(inst_->activate(48000.0, 64));
    Signal in(2, 32, 9);
    auto out = in.zeros();
    fake::while_busy([&] { p_->reset(p_); },  // holds the plug-in lock while held
                     [&] {
                         inst_->process(in.ptrs(), 2, out.ptrs(), 2, nullptr, 0, 32);
                         EXPECT_TRUE(out.same_bits(in));
                     });
    inst_->process(in.ptrs(), 2, out.ptrs(), 2, nullptr, 0, 32);
    EXPECT_EQ(out.data[0][10], in.data[0][10] * 2.0f);
}

// "clap.tail" answers with the plug-in's own tail, exactly, whenever the host
// asks: before activation, while the plug-in is busy on another thread (hosts
// ask from the audio thread as well), and after activation. An endless tail
// is UINT32_MAX, the top of the range hosts read as endless.
TEST_F(FakeClap, TailIsThePluginsOwn) {
    auto& probe = fake::probe();
    EXPECT_EQ(inst_->tail(), fake::Probe::kTail);
    fake::while_busy([&] { inst_->activate(48000.0, 64); },  // held inside initialize, under the lock
                     [&] { EXPECT_EQ(inst_->tail(), fake::Probe::kTail); });
    EXPECT_EQ(inst_->tail(), fake::Probe::kTail);
    const std::pair<uint32_t, uint32_t> rows[] = {
        {0, 0}, {1, 1}, {0x7ffffffe, 0x7ffffffe}, {0xfffffffe, 0xfffffffe}, {framework::kInfiniteTail, 0xffffffff}};
    for (auto [reported, read] : rows) {
        probe.tail = reported;
        EXPECT_EQ(inst_->tail(), read) << reported;
    }
}

TEST_F(FakeClap, EditorEditsReachTheHostThroughEvents) {
    auto* gui = inst_->ext<clap::PluginGui>(clap::kExtGui);
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p_, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui->create(p_, "x11", true));
    EXPECT_FALSE(gui->create(p_, "cocoa", false));
    ASSERT_TRUE(gui->create(p_, "x11", false));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p_, &w, &h));
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
    EXPECT_TRUE(gui->set_scale(p_, 2.0));
    EXPECT_EQ(fake::probe().scale, 2.0f);
    clap::Window window{"x11", {}};
    window.x11 = 0x1234;
    ASSERT_TRUE(gui->set_parent(p_, &window));
    EXPECT_EQ(fake::probe().windows.load(), 1);
    auto context = fake::probe().context;
    ASSERT_TRUE(context);

    // The editor's thread edits; the host hears of it through request_flush.
    framework::Param& steps = fake::probe().param("steps");
    std::thread editor([&] {
        context->begin_set_parameter(steps);
        context->set_parameter_normalized(steps, 0.75f);
        context->end_set_parameter(steps);
        EXPECT_TRUE(context->request_resize());
    });
    editor.join();
    EXPECT_EQ(inst_->calls().request_flush, 3);
    EXPECT_EQ(inst_->calls().request_resize, 1);
    EXPECT_EQ(inst_->calls().resize_width, 320u);
    EXPECT_EQ(steps.plain(), 3.0f);  // the plug-in has the value at once

    // A full host queue keeps the edits for the next flush.
    EventList ev;
    ev.set_refuse(true);
    params_->flush(p_, ev.input(), ev.output());
    ev.set_refuse(false);
    params_->flush(p_, ev.input(), ev.output());
    const auto& pushed = ev.pushed();
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[0].header.type, clap::kEventParamGestureBegin);
    EXPECT_EQ(pushed[1].header.type, clap::kEventParamValue);
    EXPECT_EQ(pushed[1].value, 3.0);  // in steps
    EXPECT_EQ(pushed[2].header.type, clap::kEventParamGestureEnd);
    for (const auto& e : pushed) EXPECT_EQ(e.param_id, param_hash("steps"));

    // Edits made while processing go out with the next block.
    ASSERT_TRUE(inst_->activate(48000.0, 64));
    context->begin_set_parameter(steps);
    ev.clear_pushed();
    Signal s(2, 8, 1);
    inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 8, &ev);
    ASSERT_EQ(ev.pushed().size(), 1u);
    EXPECT_EQ(ev.pushed()[0].header.type, clap::kEventParamGestureBegin);

    // A restored state tells the editor every value changed.
    auto state = inst_->save_state();
    ASSERT_TRUE(state && inst_->load_state(*state));
    EXPECT_EQ(fake::probe().notices.back(), "all");

    gui->destroy(p_);
    EXPECT_EQ(fake::probe().windows.load(), 0);
    // A context kept by the editor after the window went does nothing harmful.
    inst_.reset();
    context->begin_set_parameter(steps);
    EXPECT_FALSE(context->request_resize());
}

// The host's show and hide reach the open window; one given before the
// window exists holds for it, and a new editor starts shown.
TEST_F(FakeClap, GuiShowAndHideReachTheWindow) {
    auto* gui = inst_->ext<clap::PluginGui>(clap::kExtGui);
    EXPECT_FALSE(gui->hide(p_));  // no editor created
    clap::Window window{"x11", {}};
    window.x11 = 0x1234;
    const auto shown = [] {
        std::lock_guard g(fake::probe().mutex);
        return fake::probe().shown;
    };

    ASSERT_TRUE(gui->create(p_, "x11", false));
    ASSERT_TRUE(gui->set_parent(p_, &window));
    EXPECT_TRUE(gui->show(p_));
    EXPECT_TRUE(gui->hide(p_));
    EXPECT_TRUE(gui->show(p_));
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, true}));
    gui->destroy(p_);

    fake::probe().shown.clear();
    ASSERT_TRUE(gui->create(p_, "x11", false));
    EXPECT_TRUE(gui->hide(p_));
    ASSERT_TRUE(gui->set_parent(p_, &window));
    EXPECT_EQ(shown(), (std::vector<bool>{false}));
    gui->destroy(p_);

    fake::probe().shown.clear();
    ASSERT_TRUE(gui->create(p_, "x11", false));
    ASSERT_TRUE(gui->set_parent(p_, &window));
    EXPECT_TRUE(shown().empty());
    gui->destroy(p_);
}

TEST_F(FakeClap, WithoutAnEditorGuiCallsFailCleanly) {
    inst_.reset();
    fake::probe().with_editor = false;
    ClapInstance inst(lib_, "test.fake");
    const clap::Plugin* p = inst.plugin();
    auto* gui = inst.ext<clap::PluginGui>(clap::kExtGui);
    ASSERT_NE(gui, nullptr);
    EXPECT_FALSE(gui->create(p, "x11", false));
    uint32_t w = 0, h = 0;
    EXPECT_FALSE(gui->get_size(p, &w, &h));
    clap::Window window{"x11", {}};
    window.x11 = 0x1234;
    EXPECT_FALSE(gui->set_parent(p, &window));
    EXPECT_FALSE(gui->set_scale(p, 1.5));
    gui->destroy(p);
}

}  // namespace
