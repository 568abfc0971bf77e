/*
 * Drives the engine's parameter gestures frame by frame through the context API and reads the fake
 * host's call log. Each fixture gets its own parameters, host, engine and live context state.
 * frame() installs the context for one callback and then ends the frame. host->take() drains the
 * recorded "begin", "set" and "end" calls, and "set" carries the normalised value. The traces show
 * a gesture ending at the end of the 15th frame after the frame of its last edit.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fake_host.h"
#include "zorvik/gui/context.h"

using namespace zorvik::gui;
namespace ctx = zorvik::gui::context;
using framework::FloatRange;

namespace {

enum class Shape { Sine, Saw, Square };

struct Gestures : ::testing::Test {
    // The parameters outlive the engine: its destructor ends the gestures
    // still open on them.
    framework::FloatParam a{"A", 0.0f, FloatRange::linear(0.0f, 10.0f), {}};
    framework::FloatParam b{"B", 0.0f, FloatRange::linear(0.0f, 1.0f), {}};
    framework::BoolParam on{"On", false};
    framework::IntParam count{"Count", 0, {0, 4}, {}};
    framework::EnumParam<Shape> shape{"Shape", Shape::Sine, {"Sine", "Saw", "Square"}};

    // The host is shared, so the test keeps reading its call log after engine.reset() has
    // destroyed the engine.
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    EditorState state = EditorState::create();
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(host, state);
    ctx::State live{ctx::Live{engine.get(), nullptr}};

    // One frame: f runs with the context installed, then the frame ends.
    template <class F>
    void frame(F&& f) {
        {
            ctx::Scope scope(live);
            f();
        }
        // end_frame is called after the scope closes, and this is where the engine counts idle
        // frames and sends the due "end" calls.
        engine->end_frame();
    }
    void idle_frames(int n) {
        for (int i = 0; i < n; ++i) frame([] {});
    }
};

}  // namespace

TEST_F(Gestures, BeginSetEndOverFrames) {
    // Frame 0: first edit. Frames 1-3: a move, a repeat, a move back.
    frame([&] { ctx::edit_param(a, 5.0f); });
    // A's range is 0..10, so 5.0 is sent as 0.5.
    EXPECT_EQ(host->take(), (std::vector<std::string>{"begin A", "set A 0.500000"}));
    frame([&] { ctx::edit_param(a, 6.0f); });
    // Repeating the value just sent sends nothing, so frame 2 adds no call.
    frame([&] { ctx::edit_param(a, 6.0f); });
    frame([&] { ctx::edit_param(a, 5.0f); });
    EXPECT_EQ(host->take(), (std::vector<std::string>{"set A 0.600000", "set A 0.500000"}));

    // Last edit in frame 3: open through frame 18, ended at its end.
    for (int f = 4; f <= 18; ++f) {
        frame([&] { EXPECT_TRUE(ctx::is_editing(a)) << f; });
        // Frame 18 is the 15th frame after the edit in frame 3, so its end_frame emits the end;
        // the call log is checked only for the frames before it.
        if (f < 18) {
            EXPECT_TRUE(host->calls.empty()) << f;
        }
    }
    EXPECT_EQ(host->take(), (std::vector<std::string>{"end A"}));
    frame([&] { EXPECT_FALSE(ctx::is_editing(a)); });
    EXPECT_TRUE(host->calls.empty());

    // An edit after the end begins a new gesture.
    frame([&] { ctx::edit_param(a, 6.0f); });
    EXPECT_EQ(host->take(), (std::vector<std::string>{"begin A", "set A 0.600000"}));
}

TEST_F(Gestures, OnlyMovesAbove1e8AreSent) {
    // Each value is compared with the last one sent, and only a difference above 1e-8 is sent: 0
    // is sent, 1e-8 and 0 are not, 2e-8 is, and 2.5e-8 and 1e-8 differ from it by at most 1e-8.
    for (float v : {0.0f, 1e-8f, 0.0f, 2e-8f, 2.5e-8f, 1e-8f}) frame([&] { ctx::edit_param(b, v); });
    EXPECT_EQ(host->values, (std::vector<float>{0.0f, 2e-8f}));
    frame([&] { EXPECT_EQ(ctx::get_param(b), 2e-8f); });
}

TEST_F(Gestures, RepeatedEditsKeepOneGestureOpen) {
    // Edits in frames 0..20 keep one gesture open; after the 14 idle frames 21..34 it is still
    // open, and it ends in frame 35, 15 frames after frame 20.
    for (int f = 0; f <= 20; ++f) frame([&] { ctx::edit_param(a, 2.0f); });
    idle_frames(14);
    EXPECT_EQ(host->take(), (std::vector<std::string>{"begin A", "set A 0.200000"}));
    idle_frames(1);  // frame 35
    EXPECT_EQ(host->take(), (std::vector<std::string>{"end A"}));
}

TEST_F(Gestures, ReadsTheSentValueWhileOpen) {
    frame([&] {
        EXPECT_EQ(ctx::get_param(a), 0.0f);
        ctx::edit_param(a, 4.0f);
        ctx::edit_param(a, 4.0f + 2e-8f);  // not sent
        // While the gesture is open, get_param returns the value sent, not the parameter's own
        // plain value.
        EXPECT_EQ(ctx::get_param(a), 4.0f);
        EXPECT_EQ(a.plain(), 0.0f) << "the host has not applied it yet";
    });
    a.set_plain(7.0f);
    a.set_modulation_offset(0.1f);
    frame([&] { EXPECT_EQ(ctx::get_param(a), 4.0f); });
    idle_frames(15);
    // The edit frame is followed by frames 1..16, so the gesture has ended by now. The read then
    // takes the parameter's own 7.0 plus the 0.1 normalised modulation: 0.7 + 0.1 = 0.8 of the
    // range 0..10, which is 8.0.
    frame([&] { EXPECT_FLOAT_EQ(ctx::get_param(a), 8.0f) << "own value with modulation"; });
}

TEST_F(Gestures, EveryKindNormalisesAndGesturesAreIndependent) {
    frame([&] {
        ctx::edit_param(on, true);
        ctx::edit_param(count, 3);
        ctx::edit_param(shape, Shape::Square);
        ctx::edit_param(b, 0.25f);
    });
    // Normalising: true gives 1; Count 3 in 0..4 gives 0.75; Square is index 2 of 3 variants,
    // giving 2/2 = 1; B's range is 0..1, so 0.25 stays 0.25.
    EXPECT_EQ(host->take(), (std::vector<std::string>{"begin On", "set On 1.000000", "begin Count", "set Count 0.750000",
                                                      "begin Shape", "set Shape 1.000000", "begin B",
                                                      "set B 0.250000"}));
    idle_frames(5);
    frame([&] { ctx::edit_param(shape, Shape::Saw); });
    idle_frames(10);
    // The Shape edit in frame 6 sends Saw as index 1 of 2 = 0.5; frame 15 ends the other three
    // gestures, while Shape's gesture stays open.
    EXPECT_EQ(host->take(), (std::vector<std::string>{"set Shape 0.500000", "end On", "end Count", "end B"}));
    idle_frames(6);
    // Shape ends in frame 21, 15 frames after its edit in frame 6.
    EXPECT_EQ(host->take(), (std::vector<std::string>{"end Shape"}));
}

TEST_F(Gestures, MeasuringSendsNothing) {
    ctx::MeasureCells cells;
    ctx::State measure{ctx::Measure{&cells}};
    a.set_plain(3.0f);
    ctx::Scope scope(measure);
    ctx::edit_param(a, 5.0f);
    // Under a Measure state, edits are dropped and reads return the parameter's own value.
    EXPECT_EQ(ctx::get_param(a), 3.0f);
    EXPECT_FALSE(ctx::is_editing(a));
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(Gestures, NonFiniteValuesAreIgnored) {
    // NaN sends nothing, not even a begin.
    frame([&] { ctx::edit_param(a, NAN); });
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(Gestures, ClosingEndsOpenGestures) {
    frame([&] {
        ctx::edit_param(a, 1.0f);
        ctx::edit_param(b, 1.0f);
    });
    idle_frames(15);
    // Both gestures ended at frame 15, so this edit begins a new gesture on A, and take() discards
    // that begin and set.
    frame([&] { ctx::edit_param(a, 2.0f); });  // b ended, a still open
    host->take();
    // Destroying the engine sends an end for each gesture still open, here only A's.
    engine.reset();
    EXPECT_EQ(host->take(), (std::vector<std::string>{"end A"}));
}
