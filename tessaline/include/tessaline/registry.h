#pragma once

#include <cstdint>

#include "tessaline/encoding.h"
#include "tessaline/graph.h"
#include "tessaline/types.h"

namespace tessaline::opengl::codegen {

// Everything the renderer keeps of one registered drawable type.
struct ShaderRecord {
  graph::ShaderGraph<types::Float4> graph;
  encoding::InputStructure structure;
  std::uint32_t type_id;
};

}  // namespace tessaline::opengl::codegen
