/*
 * Holds each thread's current draw target: exchange_draw_target swaps one in and returns the old
 * one for restoring; current() stops the program when none is set.
 */
#include "zorvik/gui/draw_target.h"

#include <utility>

#include "zorvik/fatal.h"

namespace zorvik::gui {
namespace {
thread_local DrawTarget* current_target = nullptr;
}  // namespace

DrawTarget* exchange_draw_target(DrawTarget* target) { return std::exchange(current_target, target); }

DrawTarget& draw_target::current() {
    if (current_target == nullptr) zorvik::fatal("drawing outside a frame or a size measurement");
    return *current_target;
}

}  // namespace zorvik::gui
