#pragma once
// Audio layouts the plug-in declares to hosts, shared by the CLAP and VST3 wrappers.
#include <array>
#include <cstdint>
#include <string>

namespace framework {

struct AudioLayout {
    uint32_t main_inputs = 0;
    uint32_t main_outputs = 0;
    uint32_t aux_inputs = 0;  // the sidechain port "CV"
};

// Index 0 is the default layout of a new instance.
inline constexpr std::array<AudioLayout, 8> kLayouts{{
    {2, 2, 2}, {1, 1, 1}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8},
}};

inline constexpr const char* kAuxInputName = "CV";
inline constexpr const char* kMainInputName = "Input";
inline constexpr const char* kMainOutputName = "Output";
inline constexpr const char* kNoteInputName = "Note Input";

// "Mono with sidechain", "Stereo with sidechain", "3 inputs, 3 outputs, with sidechain", ...
std::string layout_name(const AudioLayout& layout);

}  // namespace framework
