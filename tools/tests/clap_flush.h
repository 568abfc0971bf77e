#pragma once
// An open editor's edits drained as a CLAP host drains them: by flushes on
// the host's main thread (here the calling thread).
#include <vector>

#include "clap_host.h"
#include "x_desk.h"

namespace testhost {

// Flushes until the plug-in has pushed a gesture end (or a time-out); answers
// every event pushed, in order.
inline std::vector<clap::EventParamValue> flush_until_gesture_end(const clap::PluginParams* params,
                                                                  const clap::Plugin* plugin) {
    std::vector<clap::EventParamValue> got;
    EventList events;
    eventually([&] {
        params->flush(plugin, events.input(), events.output());
        got = events.pushed();
        return !got.empty() && got.back().header.type == clap::kEventParamGestureEnd;
    });
    return got;
}

}  // namespace testhost
