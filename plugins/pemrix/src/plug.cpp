#include "plug.h"

namespace pemrix {

PlugShared::PlugShared() = default;

Plug::Plug() : shared_(std::make_shared<PlugShared>()) {}

std::unique_ptr<framework::HostEditor> Plug::editor(framework::TaskExecutor) { return nullptr; }

bool Plug::initialize(const framework::AudioLayout&, const framework::BufferConfig&) { return true; }

void Plug::reset() {}

void Plug::deactivate() { reset(); }

framework::ProcessStatus Plug::process(framework::AudioBuffers&, const framework::ProcessContext&) {
    // The buffer is processed in place; until the engine runs, audio passes through.
    return framework::ProcessStatus::Normal;
}

}  // namespace pemrix
