#include "ui/spectrum.h"

namespace pemrix::ui {

VisualizerState::VisualizerState() = default;
VisualizerState::~VisualizerState() = default;

void VisualizerState::draw(const VisualizerInput&) {}

}  // namespace pemrix::ui
