// Renders the product's editor off-screen, its colours settled, into a PNG:
//   editor_shot OUTPUT.png [ZOOM]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "offscreen_editor.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: editor_shot OUTPUT.png [ZOOM]\n", stderr);
        return 2;
    }
    const float zoom = argc > 2 ? std::strtof(argv[2], nullptr) : 1.0f;
    pemrix::offscreen::private_preferences(zoom);
    pemrix::offscreen::OffscreenEditor editor(zoom);
    if (!editor.error().empty()) {
        std::fprintf(stderr, "editor_shot: %s\n", editor.error().c_str());
        return 1;
    }
    // The colours glide 20 % of the way per frame from white on black.
    for (int i = 0; i < 120; ++i) editor.frame();
    editor.finish();
    const auto pixels = editor.pixels();
    std::vector<unsigned char> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const auto& p : pixels) rgb.insert(rgb.end(), {p[0], p[1], p[2]});
    if (!stbi_write_png(argv[1], editor.width(), editor.height(), 3, rgb.data(), editor.width() * 3)) {
        std::fprintf(stderr, "editor_shot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
