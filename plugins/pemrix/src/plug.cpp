#include "plug.h"

#include "ui/ui.h"
#include "zorvik/gui/editor.h"
#include "zorvik/harness/harness.h"

namespace pemrix {

PlugShared::PlugShared() {
    // Once per process: the support state and the crash handler.
    const framework::PluginInfo& info = framework::plugin_info();
    zorvik::harness::__init_harness(info.name, info.version);
}

Plug::Plug() : shared_(std::make_shared<PlugShared>()) {}

std::unique_ptr<framework::HostEditor> Plug::editor(framework::TaskExecutor) {
    return std::make_unique<zorvik::gui::EditorImpl>(
        shared_->editor_state.open([shared = shared_] { return ui::ui(shared); }));
}

bool Plug::initialize(const framework::AudioLayout&, const framework::BufferConfig&) { return true; }

void Plug::reset() {}

void Plug::deactivate() { reset(); }

framework::ProcessStatus Plug::process(framework::AudioBuffers&, const framework::ProcessContext&) {
    // The buffer is processed in place; until the engine runs, audio passes through.
    return framework::ProcessStatus::Normal;
}

}  // namespace pemrix
