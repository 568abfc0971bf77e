#pragma once

// GLSL 3.30 texts of the one program that draws every quad.

#include <span>
#include <string>
#include <string_view>

#include "tessaline/atlas.h"
#include "tessaline/registry.h"

namespace tessaline::opengl::codegen {

// Six vertices per quad; each quad's rectangle, type and data offset come from
// its instance texel in the buffer texture.
inline constexpr std::string_view kVertexShader =
    "\n"
    "#version 330 core\n"
    "precision highp float;\n"
    "uniform int uBufferOffsetInstance;\n"
    "uniform int uBufferOffsetData;\n"
    "uniform usamplerBuffer uBuffer;\n"
    "uniform vec2 uResolution;\n"
    "flat out int fragType;\n"
    "flat out int fragData;\n"
    "flat out vec4 fragBounds;\n"
    "out vec2 fragPosition;\n"
    "void main() {\n"
    "    int triangleId = gl_VertexID / 3;\n"
    "    int vertexId = gl_VertexID % 3;\n"
    "    int quadId = triangleId >> 1;\n"
    "    int cornerId = (triangleId & 1) + vertexId;\n"
    "    uvec4 packedData = texelFetch(uBuffer, uBufferOffsetInstance + quadId);\n"
    "    vec2 topLeft = vec2(float(packedData.x & 65535u), float((packedData.x >> 16) & 65535u));\n"
    "    vec2 bottomRight = vec2(float(packedData.y & 65535u), float((packedData.y >> 16) & "
    "65535u));\n"
    "    vec2 pos = vec2(float(cornerId >> 1), float(cornerId & 1)) * (bottomRight - topLeft) + "
    "topLeft;\n"
    "    gl_Position = vec4((2.0 * pos / uResolution - 1.0) * vec2(1.0, -1.0), 0.0, 1.0);\n"
    "    fragPosition = pos;\n"
    "    fragBounds = vec4(topLeft, bottomRight);\n"
    "    fragType = int(packedData.z);\n"
    "    fragData = uBufferOffsetData + int(packedData.w);    \n"
    "}";

inline constexpr std::string_view kFragmentPrelude =
    "\n"
    "#version 330 core\n"
    "precision highp float;\n"
    "uniform usamplerBuffer uBuffer;\n"
    "uniform sampler2D uAtlas;\n"
    "uniform vec2 uResolution;\n"
    "flat in int fragType;\n"
    "flat in int fragData;\n"
    "flat in vec4 fragBounds;\n"
    "in vec2 fragPosition;\n"
    "out vec4 outColor;\n"
    "int uint2int(uint x,uint m){return int(x)-int((x&m)<<1);}\n"
    "void main(){\n";

namespace glsl {

// One branch per registered type, in the order given.
std::string generate_fragment_shader(std::span<const ShaderRecord> types,
                                     const atlas::ShaderTextures& textures);

// The branch body of one type: data fetch, field unpacking and its graph.
void emit_graph_function(std::string& out, const ShaderRecord& type,
                         const atlas::ShaderTextures& textures);

// GLSL text of an f32 literal.
std::string f32_literal(float value);

}  // namespace glsl

}  // namespace tessaline::opengl::codegen
