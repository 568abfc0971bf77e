/*
 * Runs the OpenGL backend. It checks the context's version and limits, creates a streaming texture
 * buffer, and rebuilds the shader program and texture atlas whenever shader types change. For each
 * pass, it streams data and instance texels into the buffer as a ring and draws them in batches. A
 * pass must be open before end_pass, pass_unchanged or discard_pass; each of these closes it
 * except pass_unchanged. One timer query measures GPU time, and a new measurement starts only
 * after the previous result has been read.
 */
#include "tessaline/opengl.h"

#include <cstring>
#include <expected>
#include <string>
#include <utility>

#include "tessaline/atlas.h"
#include "tessaline/codegen.h"
#include "tessaline/gl_bindings.h"
#include "number_text.h"

namespace tessaline::opengl {

namespace {

// A lost context may report an error on every call; never wait for it forever.
static constexpr int kMaxErrorDrain = 64;

// The loop stops on GL_NO_ERROR or after kMaxErrorDrain reads.
void drain_errors(const GlBindings& gl) {
  for (int i = 0; i < kMaxErrorDrain && gl.glGetError() != GL_NO_ERROR; ++i) {
  }
}

// The driver's log as text, invalid UTF-8 sequences replaced by U+FFFD.
std::string log_text(const std::vector<char>& log) {
  std::string text;
  std::size_t i = 0;
  // strlen stops at the first zero byte; fetch_log's buffer always ends with one.
  const std::size_t n = std::strlen(log.data());
  while (i < n) {
    const auto byte = static_cast<unsigned char>(log[i]);
    // The sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
    // gives 3 and 11110xxx gives 4. Any other lead byte gives 0, which marks it invalid.
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3
                                        : (byte >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is invalid.
    bool valid = length != 0 && i + length <= n;
    for (std::size_t k = 1; valid && k < length; ++k) {
      // Every following byte must have the form 10xxxxxx.
      valid = (static_cast<unsigned char>(log[i + k]) & 0xC0) == 0x80;
    }
    if (valid) {
      text.append(&log[i], length);
      i += length;
    } else {
      // Emits U+FFFD in UTF-8 and skips a single byte, so decoding resumes at the next byte.
      text += "\xEF\xBF\xBD";
      i += 1;
    }
  }
  return text;
}

template <class GetIv, class GetLog>
std::string fetch_log(std::uint32_t object, GetIv get_iv, GetLog get_log) {
  GLint length = 0;
  get_iv(object, GL_INFO_LOG_LENGTH, &length);
  // One extra zero byte guarantees termination even for a length of zero or a short write;
  // negative lengths count as zero.
  std::vector<char> log(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  get_log(object, length, nullptr, log.data());
  return log_text(log);
}

std::uint32_t compile(const GlBindings& gl, GLenum type, std::string_view source,
                      std::string_view kind) {
  const GLuint shader = gl.glCreateShader(type);
  const GLchar* text = source.data();
  const auto length = static_cast<GLint>(source.size());
  gl.glShaderSource(shader, 1, &text, &length);
  gl.glCompileShader(shader);
  GLint status = GL_FALSE;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  // A failed compile stops with the driver's log; on success the shader object is returned.
  if (status != GL_TRUE) {
    fatal("tessaline opengl internal error (" + std::string(kind) + " shader compilation)\n " +
          fetch_log(shader, gl.glGetShaderiv, gl.glGetShaderInfoLog));
  }
  return shader;
}

}  // namespace

std::uint32_t GlProgram::create(const GlBindings& gl, std::string_view vertex,
                                std::string_view fragment) {
  // Both stages are compiled before linking, so a compile error is reported before any program
  // object is created.
  const GLuint vs = compile(gl, GL_VERTEX_SHADER, vertex, "vertex");
  const GLuint fs = compile(gl, GL_FRAGMENT_SHADER, fragment, "fragment");
  const GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, vs);
  gl.glAttachShader(program, fs);
  gl.glLinkProgram(program);
  GLint status = GL_FALSE;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    fatal("tessaline opengl internal error (shader linking)\n " +
          fetch_log(program, gl.glGetProgramiv, gl.glGetProgramInfoLog));
  }
  // The linked program keeps what it needs, so the shader objects can be released.
  gl.glDeleteShader(fs);
  gl.glDeleteShader(vs);
  return program;
}

namespace {

struct ContextLimits {
  GLint major = 0;
  GLint minor = 0;
  GLint texture_buffer_size = 0;
  GLint texture_size = 0;
};

// The context's version and limits, or why the renderer cannot use it.
std::expected<ContextLimits, std::string> probe(const GlBindings& gl) {
  // Errors already pending are cleared, so the check below reflects only the version queries.
  drain_errors(gl);
  static constexpr std::string_view kTooOld = "gl context is too old. target at least 3.3+";
  ContextLimits c;
  gl.glGetIntegerv(GL_MAJOR_VERSION, &c.major);
  gl.glGetIntegerv(GL_MINOR_VERSION, &c.minor);
  // A context that rejects the version queries is reported as too old.
  if (gl.glGetError() != GL_NO_ERROR) return std::unexpected(std::string(kTooOld));

  GLint image_units = 0;
  GLint combined_units = 0;
  gl.glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &c.texture_buffer_size);
  gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &c.texture_size);
  gl.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &image_units);
  gl.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined_units);
  // Zero or negative limits are also treated as an unusable context.
  if (c.texture_buffer_size <= 0 || c.texture_size <= 0 || image_units <= 0 || combined_units <= 0) {
    return std::unexpected(std::string(kTooOld));
  }
  if (c.major < 3 || (c.major == 3 && c.minor < 3)) {
    return std::unexpected("gl context is too old (" + number_text(c.major) + "." +
                           number_text(c.minor) + "). target at least 3.3+");
  }
  return c;
}

}  // namespace

// Loads bindings only to probe the context; returns the reason the context is unusable, or nullopt
// if it is usable.
std::optional<std::string> OpenGl::check_context(const GlLoader& loader) {
  const auto limits = probe(GlBindings::load_from(loader));
  if (limits) return std::nullopt;
  return limits.error();
}

OpenGl::OpenGl(const GlLoader& loader, bool srgb, std::uint64_t max_stream_texels)
    : gl_(std::make_unique<GlBindings>(GlBindings::load_from(loader))) {
  const GlBindings& gl = *gl_;
  const auto limits = probe(gl);
  // An unusable context stops construction with the same message check_context would return.
  if (!limits) fatal(limits.error());
  const GLint major = limits->major;
  const GLint minor = limits->minor;
  const GLint texture_buffer_size = limits->texture_buffer_size;
  const GLint texture_size = limits->texture_size;

  GlData& d = data_;
  d.major = major;
  d.minor = minor;
  d.max_texture_size = texture_size;
  d.max_texture_buffer_size = texture_buffer_size;
  d.srgb = srgb;
  // Capacity is in texels: the smaller of the driver's texture buffer limit and the caller's
  // limit.
  d.stream.capacity =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(texture_buffer_size), max_stream_texels);

  // Errors left by the queries above must not be taken for the buffer's.
  drain_errors(gl);
  gl.glGenBuffers(1, &d.stream.buffer);
  if (d.stream.buffer != 0) {
    gl.glBindBuffer(GL_TEXTURE_BUFFER, d.stream.buffer);
    // Allocates capacity*kTexelBytes bytes without initial data; contents are written later
    // through mapping.
    gl.glBufferData(GL_TEXTURE_BUFFER,
                    static_cast<GLsizeiptr>(d.stream.capacity * codegen::encoding::kTexelBytes),
                    nullptr, GL_STREAM_DRAW);
  }
  // A zero buffer name or any error from the allocation stops construction.
  if (d.stream.buffer == 0 || gl.glGetError() != GL_NO_ERROR) {
    fatal("failed to create the opengl stream buffer");
  }

  gl.glGenTextures(1, &d.buffer_texture);
  gl.glBindTexture(GL_TEXTURE_BUFFER, d.buffer_texture);
  // Each buffer texel is four unsigned 32-bit words, which the shader reads as uvec4.
  gl.glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32UI, d.stream.buffer);
  gl.glGenVertexArrays(1, &d.vao);
  gl.glGenQueries(1, &d.query);
}

OpenGl::~OpenGl() = default;
OpenGl::OpenGl(OpenGl&&) noexcept = default;
OpenGl& OpenGl::operator=(OpenGl&&) noexcept = default;

// Clears new_types, then builds an atlas from every record's textures and generates one fragment
// shader for all records. Any previous program and atlas texture are deleted before the new ones
// are created.
void GlData::rebuild(const GlBindings& gl) {
  new_types = false;
  const auto& records = shaders.records();
  codegen::atlas::Atlas atlas = codegen::atlas::build(
      codegen::atlas::collect_items(records), static_cast<std::uint32_t>(max_texture_size));
  const std::string fragment = codegen::glsl::generate_fragment_shader(records, atlas.textures);

  if (program) {
    gl.glDeleteProgram(program->program);
    gl.glDeleteTextures(1, &program->atlas_texture);
    program.reset();
  }
  GlProgramState state;
  state.program = GlProgram::create(gl, codegen::kVertexShader, fragment);
  gl.glUseProgram(state.program);
  // uBuffer samples unit 0 and uAtlas unit 1, matching the bindings end_pass makes.
  gl.glUniform1i(gl.glGetUniformLocation(state.program, "uBuffer"), 0);
  gl.glUniform1i(gl.glGetUniformLocation(state.program, "uAtlas"), 1);

  const auto side = static_cast<GLsizei>(atlas.textures.side);
  gl.glGenTextures(1, &state.atlas_texture);
  gl.glBindTexture(GL_TEXTURE_2D, state.atlas_texture);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The atlas is uploaded as a square RGBA8 image of side atlas.textures.side, with linear
  // filtering.
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  atlas.pixels.data());

  state.offset_instance = gl.glGetUniformLocation(state.program, "uBufferOffsetInstance");
  state.offset_data = gl.glGetUniformLocation(state.program, "uBufferOffsetData");
  state.resolution = gl.glGetUniformLocation(state.program, "uResolution");
  program = state;
}

// Each batch maps the buffer from stream.position to its end and copies the data texels of as many
// quads as fit. One instance texel per quad follows, and six vertices per quad are drawn. A quad
// that does not fit sets wrap, so the next batch restarts at the buffer's beginning.
void GlData::upload_and_draw(const GlBindings& gl, GlStatistics& statistics) {
  using codegen::encoding::Texel;
  const auto& quads = encoder.quads;
  const std::uint64_t capacity = stream.capacity;
  std::size_t i = 0;
  while (i < quads.size()) {
    gl.glBindBuffer(GL_TEXTURE_BUFFER, stream.buffer);
    // A frame that ended exactly at the end leaves nothing to map: a
    // zero-length range, which drivers refuse.
    if (stream.wrap || stream.position >= capacity) {
      stream.wrap = false;
      stream.position = 0;
    }
    // g0 is the buffer texel where this batch's mapping starts.
    const std::uint64_t g0 = stream.position;
    void* mapped = gl.glMapBufferRange(
        GL_TEXTURE_BUFFER, static_cast<GLintptr>(g0 * sizeof(Texel)),
        static_cast<GLsizeiptr>((capacity - g0) * sizeof(Texel)),
        GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
    if (mapped == nullptr) fatal("failed to map the opengl stream buffer");
    auto* texels = static_cast<Texel*>(mapped);  // texel g0 of the buffer

    // Data texels first, then one instance texel per quad of the batch.
    const std::size_t first = i;
    std::uint64_t n = 0;
    std::uint64_t g = g0;
    while (i < quads.size()) {
      const auto& quad = quads[i];
      const std::uint64_t s = quad.data_end - quad.data_start;
      // The space left must hold this quad's s data texels plus instance texels for all n+1 quads.
      // For capacity 100, with g=40 and n=2, a quad with s=57 needs 60 and fits; the data then
      // ends at 97, and instances fill 97 to 99.
      if (capacity - g < n + 1 + s) {
        stream.wrap = true;
        break;
      }
      if (s > 0) {
        std::memcpy(texels + (g - g0), encoder.data.data() + quad.data_start, s * sizeof(Texel));
      }
      g += s;
      // position is updated after each copied quad.
      stream.position = g;
      ++n;
      ++i;
    }

    // The first quad did not fit in the space left. Nothing is written, the buffer is unmapped,
    // and the loop retries from position 0 because wrap is set.
    if (n == 0) {
      statistics.buffer_free = capacity - g;
      gl.glFlushMappedBufferRange(GL_TEXTURE_BUFFER, 0, 0);
      gl.glUnmapBuffer(GL_TEXTURE_BUFFER);
      continue;
    }
    if (g + n > capacity) fatal("overwrite");
    // Data offsets are stored relative to the batch's first quad, whose data was copied to g0.
    const std::uint64_t batch_data = quads[first].data_start;
    for (std::uint64_t k = 0; k < n; ++k) {
      const auto& quad = quads[first + k];
      // The instance texel packs left and top into one word and right and bottom into another, 16
      // bits each, followed by the type id and the relative data offset.
      texels[g - g0 + k] = Texel{
          quad.left | (std::uint32_t{quad.top} << 16),
          quad.right | (std::uint32_t{quad.bottom} << 16),
          quad.type_id,
          static_cast<std::uint32_t>(quad.data_start - batch_data),
      };
    }
    stream.position = g + n;
    statistics.buffer_free = capacity - stream.position;
    // The flush offset is relative to the mapped range, which starts at g0, and covers both data
    // and instance texels.
    gl.glFlushMappedBufferRange(GL_TEXTURE_BUFFER, 0,
                                static_cast<GLsizeiptr>((stream.position - g0) * sizeof(Texel)));
    gl.glUnmapBuffer(GL_TEXTURE_BUFFER);
    statistics.quads += static_cast<std::uint32_t>(n);
    statistics.draw_calls += 1;
    // Instance texels start at g and data texels at g0.
    gl.glUniform1i(program->offset_instance, static_cast<GLint>(g));
    gl.glUniform1i(program->offset_data, static_cast<GLint>(g0));
    gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(6 * n));
  }
}

GlStatistics GlData::end_pass(const GlBindings& gl) {
  drain_errors(gl);
  // The program is rebuilt before the pass check; this also happens on the first pass, when no
  // program exists yet.
  if (new_types || !program) rebuild(gl);
  if (!pass) fatal("call begin_pass() first");

  const GlProgramState& p = *program;
  gl.glUseProgram(p.program);
  // The atlas goes on unit 1 and the buffer texture on unit 0, matching the sampler uniforms set
  // in rebuild.
  gl.glActiveTexture(GL_TEXTURE1);
  gl.glBindTexture(GL_TEXTURE_2D, p.atlas_texture);
  gl.glBindVertexArray(vao);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_BUFFER, buffer_texture);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glEnable(GL_BLEND);
  // Colour is blended by source alpha; destination alpha accumulates with factor one for the
  // source.
  gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl.glViewport(0, 0, static_cast<GLsizei>(pass->width), static_cast<GLsizei>(pass->height));
  gl.glUniform2f(p.resolution, static_cast<float>(pass->width),
                 static_cast<float>(pass->height));
  if (srgb) {
    gl.glEnable(GL_FRAMEBUFFER_SRGB);
  } else {
    gl.glDisable(GL_FRAMEBUFFER_SRGB);
  }
  gl.glClear(GL_COLOR_BUFFER_BIT);

  GlStatistics statistics;
  // The query begins only when no earlier result is still pending, so a single query object is
  // never restarted while in flight.
  if (query_may_start) {
    query_may_start = false;
    gl.glBeginQuery(GL_TIME_ELAPSED, query);
    drain_errors(gl);
    upload_and_draw(gl, statistics);
    gl.glEndQuery(GL_TIME_ELAPSED);
    drain_errors(gl);
  } else {
    upload_and_draw(gl, statistics);
  }

  GLint available = 0;
  gl.glGetQueryObjectiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
  drain_errors(gl);
  // The reported time is the newest available result, which may come from an earlier pass.
  if (available != 0) {
    GLuint nanoseconds = 0;
    gl.glGetQueryObjectuiv(query, GL_QUERY_RESULT, &nanoseconds);
    last_gpu_time = nanoseconds;
    drain_errors(gl);
    query_may_start = true;
  }

  // Bytes uploaded count every data texel plus one instance texel per quad.
  statistics.bytes_uploaded =
      codegen::encoding::kTexelBytes * (encoder.data.size() + encoder.quads.size());
  for (const auto& quad : encoder.quads) {
    // Inverted bounds still cover |right - left| × |bottom - top| pixels.
    const std::uint64_t w = quad.right > quad.left ? quad.right - quad.left : quad.left - quad.right;
    const std::uint64_t h = quad.bottom > quad.top ? quad.bottom - quad.top : quad.top - quad.bottom;
    statistics.pixels += w * h;
  }
  // Nanoseconds are converted to milliseconds.
  statistics.gpu_time = static_cast<float>(static_cast<double>(last_gpu_time) / 1e6);

  // The drawn pass is kept for pass_unchanged. Swapping reuses the vectors' storage, and the
  // encoder is cleared afterwards.
  drawn.width = pass->width;
  drawn.height = pass->height;
  drawn.any = true;
  std::swap(drawn.quads, encoder.quads);
  std::swap(drawn.data, encoder.data);
  pass.reset();
  encoder.clear();
  return statistics;
}

// True only when the open pass would redraw exactly the last drawn frame: same size, no pending
// type changes, a program present, and equal quads and data texels.
bool GlData::pass_unchanged() const {
  if (!pass) fatal("call begin_pass() first");
  if (!drawn.any || new_types || !program || pass->width != drawn.width ||
      pass->height != drawn.height || encoder.quads != drawn.quads ||
      encoder.data.size() != drawn.data.size()) {
    return false;
  }
  // Texels are four words without padding: bytes compare as values.
  return encoder.data.empty() ||
         std::memcmp(encoder.data.data(), drawn.data.data(),
                     encoder.data.size() * sizeof(codegen::encoding::Texel)) == 0;
}

// Drops the open pass without drawing; the last drawn frame is kept for later comparisons.
void GlData::discard_pass() {
  if (!pass) fatal("call begin_pass() first");
  pass.reset();
  encoder.clear();
}

}  // namespace tessaline::opengl
