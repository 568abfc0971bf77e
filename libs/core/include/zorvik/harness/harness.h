#pragma once
// Process-wide support state shared by every plug-in instance of one host process.
#include <memory>
#include <mutex>
#include <string>

namespace zorvik::harness {

struct Shared {
    // The product's version as given by the first initialisation.
    std::string version;
    // The newest version known, replaced as a whole under the mutex, so a
    // reference handed out stays valid after a replacement.
    std::mutex newest_mutex;
    std::shared_ptr<const std::string> newest;
};

// Initialises the support state and installs the crash handler on the first call
// in the process; later calls (and their arguments) are ignored. Concurrent
// callers wait for the first to finish.
void __init_harness(std::string name, std::string version);

// Frees the support state and removes the crash handler (see
// crash::unregister_crash_handler); runs by itself when the library is
// unloaded. A later __init_harness starts them afresh.
void __release_harness();

// The newest known version when it differs from ours (any difference counts);
// null when ours is the newest known. Stops the program before initialisation.
std::shared_ptr<const std::string> update_available();

// For the version source: records the newest version known.
void set_newest_version(std::string version);

}  // namespace zorvik::harness
