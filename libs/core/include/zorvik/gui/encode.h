#pragma once
// Compact per-quad encodings of bounded values.
#include <cmath>
#include <cstdint>

#include <tessaline/shader.h>

namespace zorvik::gui::encode {

// A value in 0..1 in one byte.
struct Range01 {
    float value = 0.0f;

    using Vars = tessaline::types::Float;
    static Vars shader_vars(tessaline::data::ShaderVars& vars) {
        return Vars::from(vars.read_uint8()) / 255.0f;
    }
    // Truncated, so 1.0 is the only value that reads back as exactly 1.
    std::uint8_t encoded() const {
        return static_cast<std::uint8_t>(std::fmin(std::fmax(value * 255.0f, 0.0f), 255.0f));
    }
    void write(tessaline::data::ShaderDataWriter& writer) const { writer.write_int(encoded()); }
};

// A value in -1..1 in one 16-bit word.
struct Range11 {
    float value = 0.0f;

    using Vars = tessaline::types::Float;
    static Vars shader_vars(tessaline::data::ShaderVars& vars) {
        return Vars::from(vars.read_uint16()) / 65535.0f * 2.0f - 1.0f;
    }
    std::uint16_t encoded() const {
        return static_cast<std::uint16_t>(std::fmin(std::fmax((value + 1.0f) * 0.5f * 65535.0f, 0.0f), 65535.0f));
    }
    void write(tessaline::data::ShaderDataWriter& writer) const { writer.write_int(encoded()); }
};

}  // namespace zorvik::gui::encode
