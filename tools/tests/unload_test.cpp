// Hosts that scan plug-ins load and unload the library many times in one
// process. Each load here creates an instance, which starts the process-wide
// support state and the crash handler; each unload must give all of it back.
#include <dlfcn.h>
#include <gtest/gtest.h>

// Objects made with new and not yet deleted are counted over the whole program
// (alloc_watch::live): the library, loaded with dlopen, takes operator new from
// the program too.
#include "alloc_watch.h"
#include "clap_host.h"
#include "vst3_host.h"

using namespace testhost;

namespace {

void load_create_unload(bool clap) {
    const char* path = clap ? PEMRIX_CLAP_PATH : PEMRIX_VST3_PATH;
    {
        if (clap) {
            ClapLibrary lib(path);
            ASSERT_TRUE(lib.ok()) << lib.error();
            ClapInstance inst(lib, "zorvik.pemrix");
            ASSERT_TRUE(inst.ok());
        } else {
            Vst3Library lib(path);
            ASSERT_TRUE(lib.ok()) << lib.error();
            Vst3Instance inst(lib);
            ASSERT_TRUE(inst.ok());
        }
    }
    // Really gone from the process, so its static destructors ran.
    void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    if (still) dlclose(still);
}

TEST(LibraryUnload, ManyLoadsKeepNoMemory) {
    constexpr int kLoads = 50;
    for (bool clap : {true, false}) {
        SCOPED_TRACE(clap ? "CLAP" : "VST3");
        // The first loads also fill lasting caches of the system's libraries.
        for (int i = 0; i < 3; ++i) load_create_unload(clap);
        const long before = alloc_watch::live;
        for (int i = 0; i < kLoads; ++i) load_create_unload(clap);
        EXPECT_EQ(alloc_watch::live - before, 0) << "objects kept after " << kLoads << " loads";
    }
}

}  // namespace
