// Linked into the test programs that draw with OpenGL, in sanitizer builds only.
//
// Mesa's software driver (swrast_dri.so with llvmpipe, and the LLVM it JITs
// with) is unloaded when the last GL library goes, which in our host tests is
// the plug-in's dlclose. Its blocks still held by the driver's own globals then
// lose their owner and LeakSanitizer reports them at exit, with stacks in
// "<unknown module>" that no suppression can name. Loading the GL libraries
// and the driver once more with RTLD_NODELETE keeps them mapped to the end,
// as a host that loads GL itself would, so what they hold stays reachable and
// any report names its module.
#include <dlfcn.h>

#include <string>

namespace {

std::string directory_of(void* library, const char* symbol) {
    void* address = dlsym(library, symbol);
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

struct KeepGlLoaded {
    KeepGlLoaded() {
        constexpr int flags = RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE;
        for (const char* name : {"libGL.so.1", "libGLX.so.0", "libEGL.so.1", "libEGL_mesa.so.0", "libglapi.so.0"})
            dlopen(name, flags);
        // The driver sits in dri/ beside Mesa's GLX library.
        if (void* glx = dlopen("libGLX_mesa.so.0", flags)) {
            const std::string dir = directory_of(glx, "__glx_Main");
            if (!dir.empty()) dlopen((dir + "dri/swrast_dri.so").c_str(), flags);
        }
    }
};

const KeepGlLoaded keep_gl_loaded;

}  // namespace
