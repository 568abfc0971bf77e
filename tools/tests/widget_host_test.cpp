// The value and button widgets end to end: a test plug-in with the product's
// parameters whose editor draws a value widget on Drive and a toggle on the
// safety limiter, opened by our CLAP test host in a parent window under an X
// server and driven with synthetic pointer input. Every edit reaches the host
// as one gesture carrying exactly the value the mapping gives.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "clap_flush.h"
#include "clap_host.h"
#include "framework/param.h"
#include "params.h"
#include "ui/handlers.h"
#include "x_desk.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/editor.h"
#include "zorvik/gui/imp/widgets/button.h"
#include "zorvik/gui/imp/widgets/value.h"

using namespace testhost;
namespace gui = zorvik::gui;
namespace widgets = zorvik::gui::imp::widgets;

namespace {

// Where the widgets sit, in UI units (the window's units at zoom 1).
constexpr float kDriveX = 100, kDriveY = 150, kDriveWidth = 150;
constexpr float kSafetyX = 350, kSafetyY = 150, kSafetyWidth = 80;

// The plug-in's parameters and editor state, nothing of its signal path.
struct WidgetProbe final : framework::ParameterSet {
    pemrix::PlugParams params;
    gui::EditorState editor_state = gui::EditorState::create();
    std::atomic<uint64_t> frames{0};  // frames the editor has run
    std::vector<framework::ParamEntry> param_map() const override { return params.param_map(); }
};

// The widgets' states live as long as their window's frame function.
struct WidgetUi {
    widgets::WidgetValueState drive;
    widgets::WidgetButtonState safety;
};

gui::FrameFn widget_ui(std::shared_ptr<WidgetProbe> probe) {
    return [probe, ui = std::make_shared<WidgetUi>()] {
        gui::context::set_size(500, 500);
        static constexpr gui::BrushSolid white{255, 255, 255, 255};
        const pemrix::PlugParams& p = probe->params;
        const auto drive = pemrix::ui::handle_drive(p);
        ui->drive.draw({widgets::ValueLayout::Text, kDriveX, kDriveY, kDriveWidth, white, drive, true, true, true});
        const bool on = p.safety.value();
        const auto click = ui->safety.draw(
            {widgets::ButtonKind::Toggle, on, kSafetyX, kSafetyY, kSafetyWidth, on ? "on" : "off", "", white});
        if (click == widgets::WidgetButtonResult::Released) gui::context::edit_param(p.safety, !on);
        probe->frames.fetch_add(1);
    };
}

// The newest instance's record, for the test to count frames.
std::shared_ptr<WidgetProbe> newest_probe;

class WidgetPlugin final : public framework::HostPlugin {
public:
    WidgetPlugin() { newest_probe = probe_; }

    std::shared_ptr<framework::ParameterSet> params() override { return probe_; }
    std::unique_ptr<framework::HostEditor> editor(framework::TaskExecutor) override {
        return std::make_unique<gui::EditorImpl>(
            probe_->editor_state.open([probe = probe_] { return widget_ui(probe); }));
    }
    bool initialize(const framework::AudioLayout&, const framework::BufferConfig&) override { return true; }
    void reset() override {}
    void deactivate() override {}
    framework::ProcessStatus process(framework::AudioBuffers&, const framework::ProcessContext&) override {
        return framework::ProcessStatus::Normal;
    }
    uint32_t tail_samples() const override { return 0; }  // passes the input through

private:
    std::shared_ptr<WidgetProbe> probe_ = std::make_shared<WidgetProbe>();
};

}  // namespace

namespace framework {

const PluginInfo& plugin_info() {
    static constexpr const char* features[] = {"audio-effect", nullptr};
    static const PluginInfo info{
        .id = "zorvik.widget-probe",
        .name = "widget probe",
        .vendor = "zorvik",
        .version = "0.0.1",
        .description = "the toolkit's widgets on the product's parameters",
        .url = "",
        .email = "",
        .clap_features = features,
        .vst3_subcategories = "Fx",
    };
    return info;
}

std::unique_ptr<HostPlugin> create_plugin() { return std::make_unique<WidgetPlugin>(); }

}  // namespace framework

extern "C" const framework::clap::PluginEntry clap_entry;

namespace {

const uint32_t kDriveId = framework::param_hash("dr");
const uint32_t kSafetyId = framework::param_hash("safety");

// ln 10 / 20: decibels to the exponent of a gain factor.
constexpr double kDbToExp = 0.115129255;

class WidgetsInHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desk_.ok()) GTEST_SKIP() << "no X display";
        desk_.move(1000, 900);  // away from the parent
        parent_ = desk_.make_parent(0, 0, 600, 600);
        ASSERT_TRUE(lib_.ok()) << lib_.error();
        inst_ = std::make_unique<ClapInstance>(lib_, "zorvik.widget-probe");
        ASSERT_TRUE(inst_->ok());
        gui_ = inst_->ext<clap::PluginGui>(clap::kExtGui);
        params_ = inst_->ext<clap::PluginParams>(clap::kExtParams);
        ASSERT_NE(gui_, nullptr);
        ASSERT_NE(params_, nullptr);
    }
    void TearDown() override {
        if (inst_ && gui_) gui_->destroy(inst_->plugin());
        inst_.reset();
        if (parent_) desk_.destroy(parent_);
    }

    // Opens the editor in the parent and waits until it runs frames.
    bool open() {
        const clap::Plugin* p = inst_->plugin();
        if (!gui_->create(p, "x11", false)) return false;
        const clap::Window w{clap::kWindowApiX11, {static_cast<unsigned long>(parent_)}};
        if (!gui_->set_parent(p, &w)) return false;
        return eventually([&] { return desk_.children(parent_).size() == 1 && newest_probe->frames.load() >= 2; });
    }

    // Waits until the editor has run n more frames: an event sent before
    // the wait has then been seen by at least one whole frame.
    void wait_frames(uint64_t n) {
        const uint64_t start = newest_probe->frames.load();
        EXPECT_TRUE(eventually([&] { return newest_probe->frames.load() >= start + n; }));
    }
    // Pointer input, each step in a frame of its own.
    void move(float x, float y) {
        desk_.move(int(x), int(y));
        desk_.sync();
        wait_frames(2);
    }
    void button(unsigned b, bool down) {
        desk_.button(b, down);
        desk_.sync();
        wait_frames(2);
    }
    void click(unsigned b) {
        button(b, true);
        button(b, false);
    }

    // Flushes on this (the main) thread until the host has seen a gesture end.
    std::vector<clap::EventParamValue> flush_until_end() { return flush_until_gesture_end(params_, inst_->plugin()); }
    // Exactly one gesture on `id`: begin, values, end; answers the values.
    static std::vector<double> one_gesture(const std::vector<clap::EventParamValue>& events, uint32_t id) {
        std::vector<double> values;
        EXPECT_GE(events.size(), 3u);
        if (events.size() < 3) return values;
        EXPECT_EQ(events.front().header.type, clap::kEventParamGestureBegin);
        EXPECT_EQ(events.back().header.type, clap::kEventParamGestureEnd);
        for (size_t i = 1; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i].header.type, clap::kEventParamValue) << i;
            values.push_back(events[i].value);
        }
        for (const auto& e : events) EXPECT_EQ(e.param_id, id);
        return values;
    }
    double value_of(uint32_t id) {
        double v = NAN;
        EXPECT_TRUE(params_->get_value(inst_->plugin(), id, &v));
        return v;
    }

    // The normalised Drive of a gain in decibels, through the parameter's own range.
    static double drive_at(double db) {
        static const pemrix::PlugParams reference;
        return reference.drive.preview_normalized(float(std::exp(kDbToExp * db)));
    }

    XDesk desk_;
    uint64_t parent_ = 0;
    ClapLibrary lib_{&clap_entry};
    std::unique_ptr<ClapInstance> inst_;
    const clap::PluginGui* gui_ = nullptr;
    const clap::PluginParams* params_ = nullptr;
};

TEST_F(WidgetsInHost, DragsWheelStepsDoubleClickAndToggleBecomeOneGestureEach) {
    ASSERT_TRUE(open());
    ASSERT_NEAR(value_of(kDriveId), drive_at(0.0), 1e-6);
    ASSERT_EQ(value_of(kSafetyId), 1.0);

    // A drag of 50 units to the right: 0.2 dB per unit from 0 dB.
    move(kDriveX + 10, kDriveY);
    button(1, true);
    for (int step = 1; step <= 5; ++step) move(kDriveX + 10 + 10 * step, kDriveY);
    button(1, false);
    auto values = one_gesture(flush_until_end(), kDriveId);
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values.back(), drive_at(10.0), 1e-5);
    EXPECT_NEAR(value_of(kDriveId), drive_at(10.0), 1e-5);

    // Two wheel steps up: 2 dB each, the second building on the first.
    click(4);
    click(4);
    values = one_gesture(flush_until_end(), kDriveId);
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values.back(), drive_at(14.0), 1e-5);

    // A double click: the first click sets the value again, the second resets it.
    click(1);
    click(1);
    values = one_gesture(flush_until_end(), kDriveId);
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values.back(), drive_at(0.0), 1e-6);

    // A click on the toggle switches the limiter off.
    move(kSafetyX, kSafetyY);
    click(1);
    values = one_gesture(flush_until_end(), kSafetyId);
    EXPECT_EQ(values, std::vector<double>{0.0});
    EXPECT_EQ(value_of(kSafetyId), 0.0);

    // Nothing more follows: no edit left a second gesture behind.
    wait_frames(gui::Engine::gesture_frames + 5);
    EventList events;
    params_->flush(inst_->plugin(), events.input(), events.output());
    EXPECT_TRUE(events.pushed().empty());
}

}  // namespace
