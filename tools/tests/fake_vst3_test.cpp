// The VST3 wrapper around the fake plug-in: parameters, host events, the
// lifecycle, the tail, the plug view and the editor's edits through the host's run loop.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <utility>

#include "fake_plugin.h"
#include "framework/param.h"
#include "signal.h"
#include "vst3_host.h"

// The plug-in's entry points are linked into this test binary, so Vst3Library at the fixture takes
// their addresses instead of loading a module from disk.
extern "C" framework::vst3::IPluginFactory* GetPluginFactory();
extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();

using namespace testhost;
using namespace framework::vst3;
using framework::param_hash;

namespace {

// A plug frame offering a run loop whose timer the test fires by hand.
class Frame final : public IPlugFrame, public IRunLoop {
public:
    // Frame has two bases at different addresses, so each answer is cast to the base the caller
    // asked for; FUnknown is answered with the IPlugFrame base, and any other id nulls obj and
    // returns kNoInterface.
    tresult queryInterface(const TUID iid, void** obj) override {
        if (uid_equal(iid, published::IRunLoop)) {
            *obj = static_cast<IRunLoop*>(this);
            return kResultOk;
        }
        if (uid_equal(iid, published::IPlugFrame) || uid_equal(iid, published::FUnknown)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The frame lives on the test's stack and outlives the view, so no count is kept and neither
    // call can free it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    // Only the last requested rect is kept; the view test reads its right edge after firing the
    // timer.
    tresult resizeView(IPlugView*, ViewRect* r) override {
        resized = *r;
        return kResultOk;
    }
    // Event handlers are refused, leaving the timer as the only run-loop service this frame
    // offers.
    tresult registerEventHandler(IEventHandler*, int) override { return kResultFalse; }
    tresult unregisterEventHandler(IEventHandler*) override { return kResultOk; }
    // A single handler is held, so a second registration replaces the first; the interval is
    // stored but no test shown checks it.
    tresult registerTimer(ITimerHandler* h, uint64_t ms) override {
        timer = h;
        interval = ms;
        return kResultOk;
    }
    // Clears the slot only for the handler it holds, so a stale handler cannot remove a newer one.
    tresult unregisterTimer(ITimerHandler* h) override {
        if (h == timer) timer = nullptr;
        return kResultOk;
    }

    ITimerHandler* timer = nullptr;
    uint64_t interval = 0;
    ViewRect resized{};
};

// Every test starts from a freshly cleared probe and one new instance built from the shared
// library.
class FakeVst3 : public ::testing::Test {
protected:
    void SetUp() override {
        fake::probe().clear();
        inst_ = std::make_unique<Vst3Instance>(lib_);
        ASSERT_TRUE(inst_->ok());
    }
    void TearDown() override {
        // The instance goes first so that whatever it does while being destroyed is wiped by the
        // clear that follows.
        inst_.reset();
        fake::probe().clear();
    }
    // Declared before inst_, so it is built before the instance and destroyed after it.
    Vst3Library lib_{&GetPluginFactory, &ModuleEntry, &ModuleExit};
    std::unique_ptr<Vst3Instance> inst_;
};

TEST_F(FakeVst3, ParametersAsTheControllerShowsThem) {
    IEditController* c = inst_->controller;
    ASSERT_EQ(c->getParameterCount(), 4);
    struct Row {
        const char* id;
        const char16_t* title;
        int32_t steps;
        double def;
        bool list;
    };
    // Rows follow the controller's index order: gain is continuous, steps has four steps, mode is
    // a two-step list, and on is a one-step toggle.
    const Row rows[] = {{"gain", u"Gain", 0, 0.1, false}, {"steps", u"Steps", 4, 0.5, false},
                        {"mode", u"Mode", 2, 0.0, true},    {"on", u"On", 1, 1.0, false}};
    for (int32_t i = 0; i < 4; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, param_hash(rows[i].id));
        EXPECT_EQ(std::u16string(info.title), rows[i].title);
        EXPECT_EQ(info.step_count, rows[i].steps);
        EXPECT_NEAR(info.default_normalized_value, rows[i].def, 1e-7);
        EXPECT_TRUE(info.flags & ParameterInfo::kCanAutomate);
        EXPECT_EQ((info.flags & ParameterInfo::kIsList) != 0, rows[i].list);
        EXPECT_EQ(info.unit_id, 0);
    }
    ParameterInfo info{};
    // Index 4 is one past the last of the four parameters.
    EXPECT_EQ(c->getParameterInfo(4, info), kInvalidArgument);

    const ParamID steps = param_hash("steps");
    String128 text{};
    // With four steps, 0.75 normalized is plain 3 (0.75 × 4), and that is the number in the text.
    ASSERT_EQ(c->getParamStringByValue(steps, 0.75, text), kResultOk);
    EXPECT_EQ(std::u16string(text), u"3 u");
    char16_t typed[] = u"1";
    ParamValue v = 0;
    // Typed text is parsed the other way: plain 1 over four steps is 0.25.
    ASSERT_EQ(c->getParamValueByString(steps, typed, v), kResultOk);
    EXPECT_EQ(v, 0.25);
    EXPECT_EQ(c->normalizedParamToPlain(steps, 0.5), 2.0);
    // Gain's plain 5.0 maps to 0.5; the block test below expects 0.3 to reach the plug-in as 3.0
    // on the same scale.
    EXPECT_EQ(c->plainParamToNormalized(param_hash("gain"), 5.0), 0.5);
    EXPECT_EQ(c->getParamStringByValue(999, 0.5, text), kInvalidArgument);

    // A host edit reaches the editor.
    ASSERT_EQ(c->setParamNormalized(steps, 0.25), kResultOk);
    EXPECT_EQ(c->getParamNormalized(steps), 0.25);
    // A host-side set is passed on to the editor as a single notice naming the parameter and its
    // new value.
    EXPECT_EQ(fake::probe().notices, std::vector<std::string>{"value steps 0.25"});
    // NaN is refused with kResultFalse, and the stored value stays at 0.25.
    EXPECT_EQ(c->setParamNormalized(steps, std::nan("")), kResultFalse);
    EXPECT_EQ(c->getParamNormalized(steps), 0.25);
}

TEST_F(FakeVst3, ParameterChangesApplyBeforeTheBlock) {
    ASSERT_TRUE(inst_->activate(48000.0, 64));
    ParameterChanges changes;
    changes.add(param_hash("gain"), 0.3);
    // An id that matches no parameter is mixed in; the call must still succeed with the known
    // change applied.
    changes.add(4242, 1.0);
    Signal s(2, 16, 2);
    ASSERT_EQ(inst_->process(s.ptrs(), 2, s.ptrs(), 2, nullptr, 0, 16, &changes), kResultOk);
    // gain_seen is recorded inside process, so 3.0 there shows the change was applied before the
    // block ran.
    EXPECT_FLOAT_EQ(fake::probe().gain_seen.load(), 3.0f);
    // A flush call with no audio applies changes too.
    ParameterChanges flush;
    flush.add(param_hash("gain"), 0.6);
    // Zero frames and null buses: changes must still land in the parameters, as the controller
    // read then shows.
    ASSERT_EQ(inst_->process(nullptr, 0, nullptr, 0, nullptr, 0, 0, &flush), kResultOk);
    EXPECT_FLOAT_EQ(inst_->controller->getParamNormalized(param_hash("gain")), 0.6);
}

TEST_F(FakeVst3, LifecycleMapsHostCalls) {
    auto& probe = fake::probe();
    ProcessSetup setup{0, kSample32, 64, 44100.0};
    ASSERT_EQ(inst_->processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(inst_->component->setActive(true), kResultOk);
    // setupProcessing only stores the rate; the plug-in is initialized with it on activation.
    EXPECT_EQ(probe.take_ops(), std::vector<std::string>{"initialize 44100 2"});
    ASSERT_EQ(inst_->processor->setProcessing(true), kResultOk);
    EXPECT_EQ(probe.take_ops(), std::vector<std::string>{"reset"});
    ASSERT_EQ(inst_->processor->setProcessing(false), kResultOk);
    // Stopping processing maps to no plug-in call at all.
    EXPECT_TRUE(probe.take_ops().empty());
    ASSERT_EQ(inst_->component->setActive(false), kResultOk);
    EXPECT_EQ(probe.take_ops(), std::vector<std::string>{"deactivate"});
    // A new sample rate at the next activation.
    setup.sample_rate = 96000.0;
    ASSERT_EQ(inst_->processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(inst_->component->setActive(true), kResultOk);
    EXPECT_EQ(probe.take_ops(), std::vector<std::string>{"initialize 96000 2"});

    // The processing-start reset is skipped while the plug-in is busy.
    fake::while_busy([&] { inst_->component->setActive(false); },
                     [&] { EXPECT_EQ(inst_->processor->setProcessing(true), kResultOk); });
    EXPECT_EQ(probe.take_ops(), std::vector<std::string>{"deactivate"});
}

// getTailSamples answers with the plug-in's own tail, exactly, whenever the
// host asks: before activation, while the plug-in is busy on another thread,
// and after activation. An endless tail is kInfiniteTail (0xffffffff).
TEST_F(FakeVst3, TailIsThePluginsOwn) {
    auto& probe = fake::probe();
    EXPECT_EQ(inst_->tail(), fake::Probe::kTail);
    fake::while_busy([&] { inst_->activate(48000.0, 64); },  // held inside initialize, under the lock
                     [&] { EXPECT_EQ(inst_->tail(), fake::Probe::kTail); });
    EXPECT_EQ(inst_->tail(), fake::Probe::kTail);
    const std::pair<uint32_t, uint32_t> rows[] = {
        {0, 0}, {1, 1}, {0x7fffffff, 0x7fffffff}, {0xfffffffe, 0xfffffffe}, {framework::kInfiniteTail, 0xffffffff}};
    // Streaming reported names the failing row.
    for (auto [reported, read] : rows) {
        probe.tail = reported;
        EXPECT_EQ(inst_->tail(), read) << reported;
    }
}

TEST_F(FakeVst3, StateRestoreReinitialisesOnlyWhenActive) {
    auto& probe = fake::probe();
    // Steps is moved off its default so that a restored copy can be told apart.
    inst_->controller->setParamNormalized(param_hash("steps"), 1.0);
    auto state = inst_->save_state();
    ASSERT_TRUE(state);
    Vst3Instance other(lib_);
    // Discards what constructing the second instance recorded.
    probe.take_ops();
    ASSERT_EQ(other.load_state(*state), kResultOk);
    // Restoring into an inactive instance sets the values but calls nothing on the plug-in.
    EXPECT_TRUE(probe.take_ops().empty());
    EXPECT_EQ(other.controller->getParamNormalized(param_hash("steps")), 1.0);
    ASSERT_TRUE(other.activate(48000.0, 32));
    probe.take_ops();
    ASSERT_EQ(other.load_state(*state), kResultOk);
    // While active, a restore re-initializes at the current rate and resets, and the editor is
    // told that all values changed.
    EXPECT_EQ(probe.take_ops(), (std::vector<std::string>{"initialize 48000 2", "reset"}));
    EXPECT_EQ(probe.notices.back(), "all");
    // The controller's own state is empty and separate from the component's.
    MemoryStream s;
    EXPECT_EQ(other.controller->getState(&s), kResultOk);
    EXPECT_TRUE(s.bytes_.empty());
}

TEST_F(FakeVst3, ViewEditsReachTheHostOnItsRunLoop) {
    IEditController* c = inst_->controller;
    ComponentHandler handler;
    ASSERT_EQ(c->setComponentHandler(&handler), kResultOk);
    // Only the view named "editor" is offered.
    EXPECT_EQ(c->createView("other"), nullptr);
    IPlugView* view = c->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
    ViewRect r{};
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 200);
    void* scale = nullptr;
    ASSERT_EQ(view->queryInterface(tuid(published::IPlugViewContentScaleSupport), &scale), kResultOk);
    EXPECT_EQ(static_cast<IPlugViewContentScaleSupport*>(scale)->setContentScaleFactor(1.5f), kResultOk);
    // Gives back the reference that queryInterface handed out.
    static_cast<FUnknown*>(scale)->release();
    EXPECT_EQ(fake::probe().scale, 1.5f);

    Frame frame;
    // Attaching the frame is what registers the timer.
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_NE(frame.timer, nullptr);
    // An unsupported platform type is refused before any window opens.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x99)), "HWND"), kResultFalse);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x99)), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(fake::probe().windows.load(), 1);
    // The window's host context is captured by the fake when the window is opened.
    auto context = fake::probe().context;
    ASSERT_TRUE(context);

    framework::Param& steps = fake::probe().param("steps");
    // The edits come from another thread, as an editor's own thread would make them.
    std::thread editor([&] {
        context->begin_set_parameter(steps);
        context->set_parameter_normalized(steps, 0.5f);
        context->end_set_parameter(steps);
        context->request_resize();
    });
    editor.join();
    EXPECT_TRUE(handler.edits.empty());  // nothing reaches the host off its own thread
    // Firing the timer on this thread delivers the queued begin, perform and end in order, with
    // 0.0 in the begin and end entries, and answers the resize with the view's width of 320.
    frame.timer->onTimer();
    const ParamID id = param_hash("steps");
    using Edit = std::pair<std::string, std::pair<ParamID, double>>;
    EXPECT_EQ(handler.edits, (std::vector<Edit>{{"begin", {id, 0.0}}, {"perform", {id, 0.5}}, {"end", {id, 0.0}}}));
    EXPECT_EQ(frame.resized.right, 320);

    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(fake::probe().windows.load(), 0);
    // Detaching the frame unregisters the timer, as the null handler shows.
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(frame.timer, nullptr);
    // Zero means this was the view's last reference.
    EXPECT_EQ(view->release(), 0u);
    c->setComponentHandler(nullptr);
    // Only the handler's own reference remains, so each one the wrapper took was given back.
    EXPECT_EQ(handler.refs.load(), 1u);
}

TEST_F(FakeVst3, NoViewWithoutAnEditor) {
    // The fixture's instance is dropped first, and with_editor is turned off before the new
    // instance is built.
    inst_.reset();
    fake::probe().with_editor = false;
    Vst3Instance inst(lib_);
    EXPECT_EQ(inst.controller->createView("editor"), nullptr);
}

}  // namespace
