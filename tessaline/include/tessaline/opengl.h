#pragma once

// The renderer of one OpenGL 3.3 context: drawable types register once, quads
// are queued during a pass, and the pass ends with one program, one buffer
// texture and normally one draw call.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "tessaline/encoding.h"
#include "tessaline/registry.h"
#include "tessaline/shader.h"

namespace tessaline::opengl {

struct GlBindings;

// Answers the address of a GL function from its NUL-terminated name.
using GlLoader = std::function<const void*(const char* name)>;

struct GlStatistics {
  std::uint64_t bytes_uploaded = 0;
  std::uint64_t pixels = 0;
  std::uint64_t buffer_free = 0;
  float gpu_time = 0.0f;  // milliseconds
  std::uint32_t quads = 0;
  std::uint32_t draw_calls = 0;
};

struct GlProgramState {
  std::uint32_t program = 0;
  std::int32_t offset_instance = -1;  // uBufferOffsetInstance
  std::int32_t offset_data = -1;      // uBufferOffsetData
  std::int32_t resolution = -1;       // uResolution
  std::uint32_t atlas_texture = 0;
};

// The buffer the instance and data texels stream through, frame after frame.
struct StreamBuffer {
  std::uint64_t capacity = 0;  // texels
  std::uint64_t position = 0;  // next texel to write
  std::uint32_t buffer = 0;
  bool wrap = false;
};

struct CurrentPass {
  std::uint32_t width;
  std::uint32_t height;
};

// What the last drawn pass sent to the GPU. Its arrays trade places with the
// encoder's at each draw, so that both keep their storage.
struct DrawnPass {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<codegen::encoding::QuadEncoded> quads;
  std::vector<codegen::encoding::Texel> data;
  bool any = false;  // a pass has been drawn
};

// Registered drawable types, by C++ type; ids count up from 0.
class ShaderMap {
 public:
  const codegen::ShaderRecord* find(std::type_index type) const {
    auto found = ids_.find(type);
    return found == ids_.end() ? nullptr : &records_[found->second];
  }
  std::uint32_t insert(std::type_index type, graph::ShaderGraph<types::Float4> graph,
                       codegen::encoding::InputStructure structure) {
    auto id = static_cast<std::uint32_t>(records_.size());
    records_.push_back(codegen::ShaderRecord{std::move(graph), std::move(structure), id});
    ids_.emplace(type, id);
    return id;
  }
  const std::vector<codegen::ShaderRecord>& records() const { return records_; }

 private:
  std::vector<codegen::ShaderRecord> records_;
  std::unordered_map<std::type_index, std::uint32_t> ids_;
};

struct GlData {
  static constexpr std::uint64_t kMaxStreamTexels = 262144;  // 4 MiB of buffer

  codegen::encoding::QuadEncoder encoder;
  std::optional<GlProgramState> program;
  ShaderMap shaders;
  bool new_types = false;
  StreamBuffer stream{.capacity = kMaxStreamTexels};
  std::uint32_t buffer_texture = 0;
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t max_texture_size = 0;
  std::int32_t max_texture_buffer_size = 0;
  std::optional<CurrentPass> pass;
  DrawnPass drawn;
  std::uint32_t vao = 0;
  std::uint32_t query = 0;
  std::uint32_t last_gpu_time = 0;  // nanoseconds
  bool query_may_start = true;
  bool srgb = false;

  template <shader::Shader S>
  void register_() {
    if (shaders.find(typeid(S)) != nullptr) return;
    std::optional<codegen::encoding::InputStructure> structure;
    auto graph = graph::ShaderGraph<types::Float4>::collect([&] {
      auto [layout, vars] = codegen::encoding::InputStructure::of<S>();
      structure = std::move(layout);
      const auto position = types::input_raw<types::Float2>(graph::kInputFragPosition);
      const auto resolution = types::input_raw<types::Float2>(graph::kInputResolution);
      const auto bounds = types::input_raw<types::Float4>(graph::kInputBounds);
      return S::draw(shader::DrawContext<S>{std::move(vars), position, resolution, bounds});
    });
    shaders.insert(typeid(S), std::move(graph), std::move(*structure));
    new_types = true;
  }

  template <shader::Shader S>
  void draw(const S& value, const Bounds& bounds) {
    if (!pass) fatal("call begin_pass() first");
    const codegen::ShaderRecord* record = shaders.find(typeid(S));
    if (record == nullptr) fatal("register the drawable first");
    const auto width = static_cast<std::uint16_t>(std::min<std::uint32_t>(pass->width, 65535));
    const auto height = static_cast<std::uint16_t>(std::min<std::uint32_t>(pass->height, 65535));
    const Bounds clipped{std::min(bounds.top, height), std::min(bounds.left, width),
                         std::min(bounds.bottom, height), std::min(bounds.right, width)};
    if (clipped.left == clipped.right || clipped.top == clipped.bottom) return;
    // A quad whose texels exceed the whole buffer could never be drawn.
    if (record->structure.texels() + 1 > stream.capacity) return;
    encoder.encode(value, record->structure, record->type_id, clipped,
                   static_cast<float>(pass->width), static_cast<float>(pass->height));
  }

  void begin_pass(std::uint32_t width, std::uint32_t height) {
    pass = CurrentPass{width, height};
  }

  GlStatistics end_pass(const GlBindings& gl);
  // Whether the pass in progress would draw the picture last drawn: the same
  // size, quads and data texels, and no type registered since.
  bool pass_unchanged() const;
  // Ends the pass without drawing; its quads are dropped and no GL call is made.
  void discard_pass();

 private:
  void rebuild(const GlBindings& gl);
  void upload_and_draw(const GlBindings& gl, GlStatistics& statistics);
};

class OpenGl {
 public:
  // Stops the program when the context is older than 3.3 or unusable.
  // `max_stream_texels` caps the stream buffer (tests use small buffers).
  OpenGl(const GlLoader& loader, bool srgb,
         std::uint64_t max_stream_texels = GlData::kMaxStreamTexels);
  // The message the constructor would stop with for the loader's current
  // context, or nothing when the context is usable. For callers that must
  // refuse an old context instead of stopping.
  static std::optional<std::string> check_context(const GlLoader& loader);
  ~OpenGl();
  OpenGl(OpenGl&&) noexcept;
  OpenGl& operator=(OpenGl&&) noexcept;

  template <shader::Shader S>
  void register_() {
    data_.register_<S>();
  }

  template <shader::Shader S>
  void draw(const S& value, const Bounds& bounds) {
    data_.draw(value, bounds);
  }

  // One pass: `frame(*this)` registers and draws, then the pass is drawn.
  template <class Frame>
  GlStatistics render(std::uint32_t width, std::uint32_t height, Frame&& frame) {
    data_.begin_pass(width, height);
    std::forward<Frame>(frame)(*this);
    return data_.end_pass(*gl_);
  }

  void begin_pass(std::uint32_t width, std::uint32_t height) { data_.begin_pass(width, height); }
  GlStatistics end_pass() { return data_.end_pass(*gl_); }
  // For a caller that keeps what it showed last: a pass that would draw the
  // same picture again may be ended with discard_pass() instead of end_pass().
  bool pass_unchanged() const { return data_.pass_unchanged(); }
  void discard_pass() { data_.discard_pass(); }

  const GlData& data() const { return data_; }
  const GlBindings& bindings() const { return *gl_; }

 private:
  std::unique_ptr<GlBindings> gl_;
  GlData data_;
};

struct GlProgram {
  // Compiles and links; stops with the driver's log on failure.
  static std::uint32_t create(const GlBindings& gl, std::string_view vertex,
                              std::string_view fragment);
};

}  // namespace tessaline::opengl
