// fontgen FONT_DIR OUT_DIR: writes font0.json, font1.json and atlas.webp.
#include <cstdio>
#include <fstream>
#include <string>

#include "fontgen.h"

namespace {
// Opens the file in binary mode, replacing any old contents, and writes all bytes; the stream's
// state is false if either the open or the write failed.
bool write(const std::string& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(f);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: fontgen FONT_DIR OUT_DIR\n", stderr);
        // Exit code 2 means wrong usage; 1 means a generation or write failure.
        return 2;
    }
    auto assets = fontgen::generate(argv[1]);
    if (!assets) {
        std::fputs(("fontgen: " + assets.error() + "\n").c_str(), stderr);
        return 1;
    }
    const std::string out = argv[2];
    // The || chain stops at the first failed write, so files already written are left in place.
    if (!write(out + "/font0.json", assets->font0.data(), assets->font0.size()) ||
        !write(out + "/font1.json", assets->font1.data(), assets->font1.size()) ||
        !write(out + "/atlas.webp", assets->atlas.data(), assets->atlas.size())) {
        std::fputs(("fontgen: cannot write into " + out + "\n").c_str(), stderr);
        return 1;
    }
    return 0;
}
