// The backend against a recording fake of the GL functions it loads.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "drawables.h"
#include "support.h"
#include "tessaline/codegen.h"
#include "tessaline/gl_bindings.h"
#include "tessaline/opengl.h"

namespace tessaline {
namespace {

using namespace opengl;
using codegen::encoding::Texel;
using testing::literally;

// Global state shared by every fake GL function: the values they report, the failures they inject,
// and what they record for the tests to inspect. SetUp resets it before each test.
struct Fake {
  GLint major = 3, minor = 3;
  GLint limits[4] = {1 << 20, 8192, 16, 48};  // buffer texels, texture side, units, combined
  bool version_fails = false;
  bool gen_buffer_zero = false;
  bool buffer_data_fails = false;
  bool map_fails = false;
  GLint compile_ok = GL_TRUE;
  GLint link_ok = GL_TRUE;
  std::string log;
  // Queued errors come out one per glGetError call; once the queue is empty, sticky_error is
  // returned every time, so a sticky value other than GL_NO_ERROR never drains.
  std::deque<GLenum> errors;
  GLenum sticky_error = GL_NO_ERROR;
  // One counter serves every object name, starting at 1 because GL treats name 0 as no object.
  GLuint next_name = 1;
  // The stream buffer's contents in 16-byte texels; glMapBufferRange hands out pointers into it,
  // so the backend's writes land here.
  std::vector<Texel> buffer;
  std::vector<std::pair<GLintptr, GLsizeiptr>> maps;
  std::vector<GLsizeiptr> flushes;
  std::vector<std::pair<GLint, GLint>> uniforms;
  std::vector<GLsizei> draws;
  std::vector<std::string> sources;
  int programs = 0;
  int deleted_programs = 0;
  int queries_begun = 0;
  int clears = 0;
  GLint query_available = 1;
  GLuint query_result = 0;
};
// A global because the fake entry points are plain functions with no user pointer through which to
// reach test state.
Fake fake;

template <class F>
struct Noop;
// For any GL function pointer type, a function that ignores its arguments and returns a
// value-initialized result, so every binding not overridden below still resolves to something
// callable.
template <class R, class... A>
struct Noop<R(APIENTRYP)(A...)> {
  static R APIENTRY call(A...) { return R{}; }
};

namespace fn {
GLenum APIENTRY GetError() {
  if (fake.errors.empty()) return fake.sticky_error;
  GLenum e = fake.errors.front();
  fake.errors.pop_front();
  return e;
}
// With version_fails the value is still written but an error is queued, so only a glGetError check
// after the query can detect the failure.
void APIENTRY GetIntegerv(GLenum name, GLint* out) {
  switch (name) {
    case GL_MAJOR_VERSION:
      if (fake.version_fails) fake.errors.push_back(GL_INVALID_ENUM);
      *out = fake.major;
      break;
    case GL_MINOR_VERSION: *out = fake.minor; break;
    case GL_MAX_TEXTURE_BUFFER_SIZE: *out = fake.limits[0]; break;
    case GL_MAX_TEXTURE_SIZE: *out = fake.limits[1]; break;
    case GL_MAX_TEXTURE_IMAGE_UNITS: *out = fake.limits[2]; break;
    case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: *out = fake.limits[3]; break;
    default: break;
  }
}
void APIENTRY GenNames(GLsizei, GLuint* out) { *out = fake.next_name++; }
// gen_buffer_zero hands out name 0, which stands for a failed buffer creation.
void APIENTRY GenBuffers(GLsizei, GLuint* out) { *out = fake.gen_buffer_zero ? 0 : fake.next_name++; }
void APIENTRY BufferData(GLenum, GLsizeiptr size, const void*, GLenum) {
  if (fake.buffer_data_fails) fake.errors.push_back(GL_OUT_OF_MEMORY);
  // The buffer is resized to size / 16 zeroed texels, even when an out-of-memory error is queued.
  fake.buffer.assign(static_cast<std::size_t>(size) / 16, Texel{});
}
void* APIENTRY MapBufferRange(GLenum, GLintptr offset, GLsizeiptr length, GLbitfield) {
  // Mesa refuses an empty range (GL_INVALID_VALUE) and maps nothing.
  if (fake.map_fails || length <= 0) return nullptr;
  fake.maps.emplace_back(offset, length);
  // The offset is in bytes, so it is added to a char pointer into the buffer.
  return reinterpret_cast<char*>(fake.buffer.data()) + offset;
}
void APIENTRY FlushMappedBufferRange(GLenum, GLintptr, GLsizeiptr length) {
  fake.flushes.push_back(length);
}
// Records only the first string of the source array, using its explicit length.
void APIENTRY ShaderSource(GLuint, GLsizei, const GLchar* const* text, const GLint* length) {
  fake.sources.emplace_back(text[0], static_cast<std::size_t>(length[0]));
}
GLuint APIENTRY CreateName() { return fake.next_name++; }
GLuint APIENTRY CreateProgram() {
  ++fake.programs;
  return fake.next_name++;
}
void APIENTRY DeleteProgram(GLuint) { ++fake.deleted_programs; }
// Any query other than the compile status answers with the log length plus one for the terminator,
// which GetInfoLog then fills.
void APIENTRY GetShaderiv(GLuint, GLenum name, GLint* out) {
  *out = name == GL_COMPILE_STATUS ? fake.compile_ok : static_cast<GLint>(fake.log.size() + 1);
}
void APIENTRY GetProgramiv(GLuint, GLenum name, GLint* out) {
  *out = name == GL_LINK_STATUS ? fake.link_ok : static_cast<GLint>(fake.log.size() + 1);
}
void APIENTRY GetInfoLog(GLuint, GLsizei size, GLsizei*, GLchar* out) {
  std::strncpy(out, fake.log.c_str(), static_cast<std::size_t>(size));
}
GLint APIENTRY GetUniformLocation(GLuint, const GLchar* name) {
  // at() throws for a name missing from the table, so the backend asking for any other uniform
  // fails the test. The distinct locations 10 to 14 make the recorded glUniform1i pairs readable.
  static const std::map<std::string, GLint> locations = {
      {"uBufferOffsetInstance", 10}, {"uBufferOffsetData", 11}, {"uResolution", 12},
      {"uBuffer", 13}, {"uAtlas", 14}};
  return locations.at(name);
}
void APIENTRY Uniform1i(GLint location, GLint value) { fake.uniforms.emplace_back(location, value); }
// Each draw must be triangles starting at vertex 0; only the vertex count is recorded.
void APIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
  EXPECT_EQ(mode, static_cast<GLenum>(GL_TRIANGLES));
  EXPECT_EQ(first, 0);
  fake.draws.push_back(count);
}
void APIENTRY Clear(GLbitfield) { ++fake.clears; }
void APIENTRY BeginQuery(GLenum, GLuint) { ++fake.queries_begun; }
void APIENTRY GetQueryObjectiv(GLuint, GLenum, GLint* out) { *out = fake.query_available; }
void APIENTRY GetQueryObjectuiv(GLuint, GLenum, GLuint* out) { *out = fake.query_result; }
}  // namespace fn

const void* fake_address(const char* name) {
  // Built once. Every function in TESSALINE_GL_FUNCTIONS first maps to its no-op, then the
  // recording fakes overwrite their own names, and unknown names give null.
  static const std::map<std::string, const void*> table = [] {
    std::map<std::string, const void*> t;
#define TESSALINE_FAKE_NOOP(member, type, ...) \
  t[#member] = reinterpret_cast<const void*>(&Noop<type>::call);
    TESSALINE_GL_FUNCTIONS(TESSALINE_FAKE_NOOP)
#undef TESSALINE_FAKE_NOOP
    auto set = [&](const char* n, auto* f) { t[n] = reinterpret_cast<const void*>(f); };
    set("glGetError", &fn::GetError);
    set("glGetIntegerv", &fn::GetIntegerv);
    set("glGenBuffers", &fn::GenBuffers);
    set("glGenTextures", &fn::GenNames);
    set("glGenVertexArrays", &fn::GenNames);
    set("glGenQueries", &fn::GenNames);
    set("glBufferData", &fn::BufferData);
    set("glMapBufferRange", &fn::MapBufferRange);
    set("glFlushMappedBufferRange", &fn::FlushMappedBufferRange);
    set("glShaderSource", &fn::ShaderSource);
    set("glCreateShader", &fn::CreateName);
    set("glCreateProgram", &fn::CreateProgram);
    set("glDeleteProgram", &fn::DeleteProgram);
    set("glGetShaderiv", &fn::GetShaderiv);
    set("glGetProgramiv", &fn::GetProgramiv);
    set("glGetShaderInfoLog", &fn::GetInfoLog);
    set("glGetProgramInfoLog", &fn::GetInfoLog);
    set("glGetUniformLocation", &fn::GetUniformLocation);
    set("glUniform1i", &fn::Uniform1i);
    set("glDrawArrays", &fn::DrawArrays);
    set("glClear", &fn::Clear);
    set("glBeginQuery", &fn::BeginQuery);
    set("glGetQueryObjectiv", &fn::GetQueryObjectiv);
    set("glGetQueryObjectuiv", &fn::GetQueryObjectuiv);
    return t;
  }();
  auto found = table.find(name);
  return found == table.end() ? nullptr : found->second;
}

class FakeGl : public ::testing::Test {
 protected:
  // The fake is global, so without this reset one test's injected failures and records would carry
  // into the next.
  void SetUp() override { fake = Fake{}; }
  // Capacity is the requested stream buffer size in texels; the backend may use less.
  static OpenGl make(std::uint64_t capacity = GlData::kMaxStreamTexels) {
    return OpenGl(fake_address, false, capacity);
  }
};

using FakeGlDeathTest = FakeGl;

// ---- loading ----

TEST_F(FakeGl, LoaderTriesAlternativeNamesAndSkipsSmallValues) {
  static const char* tried[8];
  static int count = 0;
  count = 0;
  auto* real = &fn::GenNames;
  // glTexBuffer yields 7 and glTexBufferARB yields -1, and neither is taken as a function, so
  // loading moves on to glTexBufferEXT. glGenVertexArrays gives null, so its APPLE name is used.
  GlBindings b = GlBindings::load_from([&](const char* name) -> const void* {
    const std::string n = name;
    if (n.starts_with("glTexBuffer")) tried[count++] = name;
    if (n == "glTexBuffer") return reinterpret_cast<const void*>(std::intptr_t{7});
    if (n == "glTexBufferARB") return reinterpret_cast<const void*>(std::intptr_t{-1});
    if (n == "glTexBufferEXT") return reinterpret_cast<const void*>(&fn::Clear);
    if (n == "glGenVertexArraysAPPLE") return reinterpret_cast<const void*>(real);
    if (n == "glGenVertexArrays") return nullptr;
    return fake_address(name);
  });
  // The fourth, OES name is never asked for because the EXT name already worked.
  ASSERT_EQ(count, 3);  // stops at the first usable name
  EXPECT_STREQ(tried[0], "glTexBuffer");
  EXPECT_STREQ(tried[1], "glTexBufferARB");
  EXPECT_STREQ(tried[2], "glTexBufferEXT");
  EXPECT_EQ(reinterpret_cast<const void*>(b.glTexBuffer), reinterpret_cast<const void*>(&fn::Clear));
  EXPECT_EQ(reinterpret_cast<const void*>(b.glGenVertexArrays), reinterpret_cast<const void*>(real));

  // 49 entries, each asked for by its first name before any alternative.
  const auto names = gl_entry_names();
  // names[21] is the glTexBuffer entry with four names, the OES one last.
  ASSERT_EQ(names.size(), 49u);
  EXPECT_STREQ(names.front().names[0], "glGetError");
  EXPECT_STREQ(names.back().names[0], "glGetQueryObjectiv");
  EXPECT_EQ(names[21].count, 4u);
  EXPECT_STREQ(names[21].names[3], "glTexBufferOES");
  EXPECT_STREQ(names[14].names[1], "glFlushMappedBufferRangeAPPLE");
}

TEST_F(FakeGlDeathTest, UnloadedFunctionStopsWhenCalled) {
  // Every lookup fails, yet the bindings are still callable: calling one stops with a message
  // instead of jumping to null.
  GlBindings b = GlBindings::load_from([](const char*) -> const void* { return nullptr; });
  EXPECT_DEATH(b.glClear(GL_COLOR_BUFFER_BIT), literally("called an unloaded opengl function"));
  EXPECT_DEATH(b.glGetError(), literally("called an unloaded opengl function"));
}

// ---- creation ----

TEST_F(FakeGlDeathTest, ContextMustBeAtLeast33) {
  struct Case {
    GLint major, minor;
    const char* message;
  };
  // Each too-old version stops creation. check_context returns the same text without stopping, and
  // nullopt for an acceptable context.
  const Case cases[] = {{3, 2, "gl context is too old (3.2). target at least 3.3+"},
                        {2, 1, "gl context is too old (2.1). target at least 3.3+"},
                        {1, 5, "gl context is too old (1.5). target at least 3.3+"}};
  for (const Case& c : cases) {
    fake.major = c.major;
    fake.minor = c.minor;
    EXPECT_DEATH(make(), literally(c.message));
    // The same verdict can be asked for without stopping.
    EXPECT_EQ(OpenGl::check_context(fake_address), c.message);
  }
}

TEST_F(FakeGlDeathTest, FailedQueriesAndLimitsStop) {
  const auto message = literally("gl context is too old. target at least 3.3+");
  fake.version_fails = true;
  EXPECT_DEATH(make(), message);
  EXPECT_EQ(OpenGl::check_context(fake_address), "gl context is too old. target at least 3.3+");
  fake.version_fails = false;
  // Zeroing any one of the four limits counts as a too-old context; saved restores the others
  // before the next round.
  for (int i = 0; i < 4; ++i) {
    Fake saved = fake;
    fake.limits[i] = 0;
    EXPECT_DEATH(make(), message) << i;
    EXPECT_EQ(OpenGl::check_context(fake_address), "gl context is too old. target at least 3.3+") << i;
    fake = saved;
  }
}

TEST_F(FakeGl, NewerContextsAreAcceptedAndErrorsOfTheCreatorDiscarded) {
  fake.major = 4;
  fake.minor = 1;
  // Errors already queued before creation are consumed without failing it.
  fake.errors = {GL_INVALID_OPERATION, GL_INVALID_VALUE};
  EXPECT_EQ(OpenGl::check_context(fake_address), std::nullopt);
  fake.errors = {GL_INVALID_OPERATION, GL_INVALID_VALUE};
  OpenGl gl = make();
  EXPECT_EQ(gl.data().major, 4);
  // Capacity is the smaller of the request and GL_MAX_TEXTURE_BUFFER_SIZE: min(262144, 1 << 20)
  // gives 262144 here, and a limit of 1000 gives 1000 below. The buffer is allocated at creation.
  EXPECT_EQ(gl.data().stream.capacity, 262144u);
  EXPECT_EQ(fake.buffer.size(), 262144u);
  fake.limits[0] = 1000;
  EXPECT_EQ(make().data().stream.capacity, 1000u);
}

TEST_F(FakeGlDeathTest, BufferCreationAndMappingAreChecked) {
  // A zero buffer name, or an error after glBufferData, stops creation itself; a mapping failure
  // shows only once a pass has a quad to upload.
  fake.gen_buffer_zero = true;
  EXPECT_DEATH(make(), literally("failed to create the opengl stream buffer"));
  fake.gen_buffer_zero = false;
  fake.buffer_data_fails = true;
  EXPECT_DEATH(make(), literally("failed to create the opengl stream buffer"));
  fake.buffer_data_fails = false;
  fake.map_fails = true;
  EXPECT_DEATH(
      {
        OpenGl gl = make();
        gl.render(10, 10, [](OpenGl& r) {
          r.register_<testing::Solid>();
          r.draw(testing::Solid{}, Bounds{0, 0, 5, 5});
        });
      },
      literally("failed to map the opengl stream buffer"));
}

// ---- misuse ----

TEST_F(FakeGlDeathTest, DrawingNeedsAPassAndARegisteredType) {
  // Drawing outside a pass, ending a pass never begun, and drawing an unregistered type each stop
  // with their own message.
  EXPECT_DEATH(
      {
        OpenGl gl = make();
        gl.register_<testing::Solid>();
        gl.draw(testing::Solid{}, Bounds{0, 0, 5, 5});
      },
      literally("call begin_pass() first"));
  EXPECT_DEATH(make().end_pass(), literally("call begin_pass() first"));
  EXPECT_DEATH(make().render(10, 10, [](OpenGl& r) { r.draw(testing::Solid{}, Bounds{0, 0, 5, 5}); }),
               literally("register the drawable first"));
}

TEST_F(FakeGlDeathTest, CompileAndLinkFailuresCarryTheDriverLog) {
  fake.compile_ok = GL_FALSE;
  // The driver log follows the stage name, with the invalid byte replaced by the UTF-8 replacement
  // character; the first pass builds the program even when no type is drawn.
  fake.log = "0:1(2): error: bad \xFF token";
  EXPECT_DEATH(make().render(1, 1, [](OpenGl&) {}),
               literally("tessaline opengl internal error (vertex shader compilation)\n "
                         "0:1(2): error: bad \xEF\xBF\xBD token"));
  fake.compile_ok = GL_TRUE;
  fake.link_ok = GL_FALSE;
  fake.log = "link error";
  EXPECT_DEATH(make().render(1, 1, [](OpenGl&) {}),
               literally("tessaline opengl internal error (shader linking)\n link error"));
}

// ---- passes ----

testing::Wide wide(std::uint8_t tag) { return testing::Wide{{1.0f, 2.0f, 3.0f, 4.0f}, {tag, 0, 0, 255}}; }

TEST_F(FakeGl, EmptyPassClearsAndDrawsNothing) {
  OpenGl gl = make();
  const GlStatistics s = gl.render(64, 32, [](OpenGl&) {});
  EXPECT_EQ(fake.programs, 1);  // built even without any type
  ASSERT_EQ(fake.sources.size(), 2u);
  // With no types, the fragment shader is only the prelude closed by a brace.
  EXPECT_EQ(fake.sources[0], codegen::kVertexShader);
  EXPECT_EQ(fake.sources[1], std::string(codegen::kFragmentPrelude) + "}");
  EXPECT_EQ(fake.clears, 1);
  // With nothing to upload, the stream buffer is not even mapped.
  EXPECT_TRUE(fake.maps.empty());
  EXPECT_TRUE(fake.draws.empty());
  EXPECT_EQ(s.quads, 0u);
  EXPECT_EQ(s.draw_calls, 0u);
  EXPECT_EQ(s.buffer_free, 0u);
  EXPECT_EQ(s.bytes_uploaded, 0u);
  EXPECT_EQ(s.pixels, 0u);
}

TEST_F(FakeGl, OneBatchLaysDataThenInstanceTexels) {
  OpenGl gl = make();
  auto frame = [](OpenGl& r) {
    // Registering the same type twice keeps a single shader record.
    r.register_<testing::Wide>();
    r.register_<testing::Wide>();
    for (std::uint16_t q = 0; q < 10; ++q) {
      r.draw(wide(static_cast<std::uint8_t>(q)),
             Bounds{static_cast<std::uint16_t>(q), static_cast<std::uint16_t>(2 * q),
                    static_cast<std::uint16_t>(q + 3), static_cast<std::uint16_t>(2 * q + 4)});
    }
  };
  const GlStatistics s = gl.render(100, 100, frame);
  EXPECT_EQ(gl.data().shaders.records().size(), 1u);
  ASSERT_EQ(fake.maps.size(), 1u);
  // Each pass maps from its start position to the end of the buffer; the flush then covers only
  // the 30 texels written.
  EXPECT_EQ(fake.maps[0], std::make_pair(GLintptr{0}, GLsizeiptr{262144 * 16}));
  EXPECT_EQ(fake.flushes, std::vector<GLsizeiptr>{30 * 16});
  for (std::uint32_t q = 0; q < 10; ++q) {
    // Wide takes two data texels and one instance texel. Quad q's data is at 2q and 2q + 1, and
    // all ten instance texels follow at 20 to 29.
    EXPECT_EQ(fake.buffer[2 * q][0], std::bit_cast<std::uint32_t>(1.0f));
    EXPECT_EQ(fake.buffer[2 * q + 1], (Texel{q | (255u << 24), 0, 0, 0}));
    // Instance component 0 is left | top << 16, component 1 is right | bottom << 16, and component
    // 3 is the quad's first data texel relative to the data offset.
    EXPECT_EQ(fake.buffer[20 + q],
              (Texel{(2 * q) | (q << 16), (2 * q + 4) | ((q + 3) << 16), 0, 2 * q}));
  }
  // uBuffer and uAtlas get units 0 and 1, then the batch gets instance offset 20 and data offset
  // 0.
  const std::vector<std::pair<GLint, GLint>> offsets = {{13, 0}, {14, 1}, {10, 20}, {11, 0}};
  EXPECT_EQ(fake.uniforms, offsets);
  // Six vertices per quad: 10 quads draw 60.
  EXPECT_EQ(fake.draws, std::vector<GLsizei>{60});
  EXPECT_EQ(s.quads, 10u);
  EXPECT_EQ(s.draw_calls, 1u);
  EXPECT_EQ(s.buffer_free, 262144u - 30);
  EXPECT_EQ(s.bytes_uploaded, 30u * 16);
  // Each quad spans 4 pixels across (2q to 2q + 4) and 3 down (q to q + 3).
  EXPECT_EQ(s.pixels, 10u * 4 * 3);

  // The next frame continues behind the first; the program is kept.
  fake.uniforms.clear();
  gl.render(100, 100, frame);
  EXPECT_EQ(fake.programs, 1);
  // The second pass maps from texel 30 and sets offsets 30 + 20 and 30; the sampler units are not
  // set again.
  EXPECT_EQ(fake.maps[1].first, GLintptr{30 * 16});
  EXPECT_EQ(fake.uniforms, (std::vector<std::pair<GLint, GLint>>{{10, 50}, {11, 30}}));
}

TEST_F(FakeGl, BatchesWrapTheStreamBuffer) {
  OpenGl gl = make(16);
  auto quads = [](int count) {
    return [count](OpenGl& r) {
      r.register_<testing::Wide>();
      for (int q = 0; q < count; ++q) r.draw(wide(static_cast<std::uint8_t>(q)), Bounds{0, 0, 1, 1});
    };
  };
  // 8 quads of 3 texels: 5 fit behind texel 0 (data 0..9, instances 10..14), 3 start again at 0.
  GlStatistics s = gl.render(10, 10, quads(8));
  EXPECT_EQ(s.draw_calls, 2u);
  EXPECT_EQ(s.quads, 8u);
  // The first batch draws 5 quads, 30 vertices; then the buffer wraps and the remaining 3 quads
  // draw 18.
  EXPECT_EQ(fake.draws, (std::vector<GLsizei>{30, 18}));
  EXPECT_EQ(fake.uniforms, (std::vector<std::pair<GLint, GLint>>{
                               {13, 0}, {14, 1}, {10, 10}, {11, 0}, {10, 6}, {11, 0}}));
  EXPECT_EQ(fake.buffer[1][0], 5u | (255u << 24));  // quad 5 overwrote the first batch's data
  // Data starts are relative to the batch's data offset: after the wrap, quad 5 starts at 0 and
  // quad 7 at 4.
  EXPECT_EQ(fake.buffer[6][3], 0u);
  EXPECT_EQ(fake.buffer[8][3], 4u);
  // The second batch ended at texel 9, leaving 7 texels free.
  EXPECT_EQ(s.buffer_free, 16u - 9);

  // 2 quads end exactly at texel 15.
  gl.render(10, 10, quads(2));
  // Behind texel 15 not even one quad fits: an empty mapping, then a batch from 0.
  fake.maps.clear();
  fake.flushes.clear();
  fake.uniforms.clear();
  s = gl.render(10, 10, quads(1));
  // The single texel left at 15 is mapped and flushed empty. The buffer then wraps to 0, and the
  // quad takes texels 0 to 2.
  EXPECT_EQ(fake.maps, (std::vector<std::pair<GLintptr, GLsizeiptr>>{{15 * 16, 16}, {0, 16 * 16}}));
  EXPECT_EQ(fake.flushes, (std::vector<GLsizeiptr>{0, 3 * 16}));
  EXPECT_EQ(fake.uniforms, (std::vector<std::pair<GLint, GLint>>{{10, 2}, {11, 0}}));
  EXPECT_EQ(s.draw_calls, 1u);
  // 16 minus the 3 texels used after the wrap.
  EXPECT_EQ(s.buffer_free, 13u);
}

// Position is 15 after every frame, and each next map starts at 0 rather than making an empty
// mapping at the end.
TEST_F(FakeGl, FrameFillingTheBufferExactlyWrapsBeforeTheNextMap) {
  // 5 quads of 3 texels fill 15 texels to the last one; a steady frame of
  // that size reaches the end again every frame.
  OpenGl gl = make(15);
  auto frame = [](OpenGl& r) {
    r.register_<testing::Wide>();
    for (int q = 0; q < 5; ++q) r.draw(wide(static_cast<std::uint8_t>(q)), Bounds{0, 0, 1, 1});
  };
  for (int f = 0; f < 3; ++f) {
    const GlStatistics s = gl.render(10, 10, frame);
    EXPECT_EQ(s.quads, 5u);
    EXPECT_EQ(s.draw_calls, 1u);
    EXPECT_EQ(s.buffer_free, 0u);
    EXPECT_EQ(gl.data().stream.position, 15u);
  }
  EXPECT_EQ(fake.maps, (std::vector<std::pair<GLintptr, GLsizeiptr>>(3, {0, 15 * 16})));
  EXPECT_EQ(fake.draws, (std::vector<GLsizei>(3, 30)));
}

TEST_F(FakeGl, QuadLargerThanTheBufferIsDropped) {
  OpenGl gl = make(2);
  const GlStatistics s = gl.render(10, 10, [](OpenGl& r) {
    r.register_<testing::Wide>();
    r.draw(wide(1), Bounds{0, 0, 1, 1});
  });
  // Wide needs 3 texels but the buffer holds 2, so the quad is not counted and nothing is mapped.
  EXPECT_EQ(s.quads, 0u);
  EXPECT_TRUE(fake.maps.empty());
}

TEST_F(FakeGl, ClippingAndStatistics) {
  OpenGl gl = make();
  // Query results are in nanoseconds; gpu_time reports 2'500'000 as 2.5 milliseconds.
  fake.query_result = 2'500'000;
  const GlStatistics s = gl.render(100, 50, [](OpenGl& r) {
    r.register_<testing::Solid>();
    r.draw(testing::Solid{}, Bounds{10, 90, 20, 120});   // right edge clipped to 100: 10 × 10
    r.draw(testing::Solid{}, Bounds{40, 0, 60, 5});      // bottom clipped to 50: 5 × 10
    r.draw(testing::Solid{}, Bounds{0, 130, 10, 140});   // entirely right: dropped
    r.draw(testing::Solid{}, Bounds{0, 0, 50, 0});       // zero width: dropped
    r.draw(testing::Solid{}, Bounds{7, 30, 3, 10});      // inverted: 20 × 4
  });
  EXPECT_EQ(s.quads, 3u);
  EXPECT_EQ(s.pixels, 100u + 50 + 80);
  // Solid uses one data texel and one instance texel per quad: 3 quads, 6 texels.
  EXPECT_EQ(s.bytes_uploaded, 16u * 6);
  EXPECT_FLOAT_EQ(s.gpu_time, 2.5f);
  // The three data texels come first, so the first instance texel is at 3, holding the clipped
  // right edge 100.
  EXPECT_EQ(fake.buffer[3][0], 90u | (10u << 16));
  EXPECT_EQ(fake.buffer[3][1], 100u | (20u << 16));

  // No new query starts until the running one has a result.
  fake.query_available = 0;
  fake.query_result = 7'000'000;
  EXPECT_FLOAT_EQ(gl.render(100, 50, [](OpenGl&) {}).gpu_time, 2.5f);
  EXPECT_FLOAT_EQ(gl.render(100, 50, [](OpenGl&) {}).gpu_time, 2.5f);
  // The query begun on the second pass is still running on the third, so no new query begins and
  // the last known time is reported.
  EXPECT_EQ(fake.queries_begun, 2);
  fake.query_available = 1;
  // Once the result is available, the running query's 7'000'000 ns shows as 7.0.
  EXPECT_FLOAT_EQ(gl.render(100, 50, [](OpenGl&) {}).gpu_time, 7.0f);
}

// A pass is unchanged only when it would send the GPU what the last drawn pass
// sent, byte for byte and at the same size; one ended without drawing makes
// no GL call and leaves nothing behind for the next.
TEST_F(FakeGl, APassIsUnchangedOnlyWhenItWouldDrawTheLastDrawnPicture) {
  OpenGl gl = make();
  struct Scene {
    std::uint32_t width = 100;
    std::uint16_t right = 30;       // of the second quad
    float first = 1.0f;             // the second quad's first float
    std::uint8_t tag = 7;           // the second quad's first colour byte
    int quads = 2;                  // 1, 2 or 3 (the third repeats the first)
    bool swapped = false;           // the two quads in the other order
    bool new_type = false;          // a type registered but not drawn
  };
  auto draw = [](OpenGl& r, const Scene& s) {
    r.register_<testing::Wide>();
    if (s.new_type) r.register_<testing::Solid>();
    const auto a = [&] { r.draw(wide(1), Bounds{0, 0, 10, 10}); };
    const auto b = [&] {
      r.draw(testing::Wide{{s.first, 2.0f, 3.0f, 4.0f}, {s.tag, 0, 0, 255}}, Bounds{5, 20, 9, s.right});
    };
    if (s.swapped) {
      b();
      a();
    } else {
      a();
      if (s.quads > 1) b();
    }
    if (s.quads > 2) a();
  };
  // Begins a pass, draws the scene, compares it, then discards the pass without drawing it.
  auto unchanged = [&](const Scene& s) {
    gl.begin_pass(s.width, 50);
    draw(gl, s);
    const bool same = gl.pass_unchanged();
    gl.discard_pass();
    return same;
  };
  const Scene base;
  EXPECT_FALSE(unchanged(base));  // nothing drawn yet
  gl.render(base.width, 50, [&](OpenGl& r) { draw(r, base); });
  // Counts taken from the drawn pass, used to show that the discarded passes below made no GL
  // calls.
  const int clears = fake.clears;
  const auto maps = fake.maps.size();
  const auto draws = fake.draws.size();
  EXPECT_TRUE(unchanged(base));

  struct Case {
    const char* what;
    Scene scene;
  };
  // Each scene differs from base in one field; designated initializers leave the rest at their
  // defaults.
  const Case changed[] = {
      {"one float one ulp apart", {.first = std::nextafter(1.0f, 2.0f)}},
      {"one colour byte", {.tag = 8}},
      {"a quad one pixel wider", {.right = 31}},
      {"a quad fewer", {.quads = 1}},
      {"a quad more", {.quads = 3}},
      {"the quads in another order", {.swapped = true}},
      {"another pass size", {.width = 101}},
  };
  for (const Case& c : changed) EXPECT_FALSE(unchanged(c.scene)) << c.what;
  // The discarded passes drew nothing, and their quads did not reach this one.
  EXPECT_EQ(fake.clears, clears);
  EXPECT_EQ(fake.maps.size(), maps);
  EXPECT_EQ(fake.draws.size(), draws);
  EXPECT_TRUE(unchanged(base));

  // A type registered since the last draw changes the program, drawn or not,
  // until a pass is drawn with it.
  EXPECT_FALSE(unchanged({.new_type = true}));
  // The Solid registration survives the discard, so even base differs until a pass is drawn with
  // it.
  EXPECT_FALSE(unchanged(base));

  // Against the last pass drawn, not an earlier one.
  const Scene other{.tag = 9, .new_type = true};
  // other also registers Solid and is drawn, so later comparisons run against it.
  gl.render(other.width, 50, [&](OpenGl& r) { draw(r, other); });
  EXPECT_TRUE(unchanged(other));
  EXPECT_FALSE(unchanged(base));
}

TEST_F(FakeGl, NewTypesRebuildTheProgramAndEndlessErrorsDoNotHang) {
  OpenGl gl = make();
  // Registering a known type again keeps the existing program.
  gl.render(10, 10, [](OpenGl& r) { r.register_<testing::Solid>(); });
  gl.render(10, 10, [](OpenGl& r) { r.register_<testing::Solid>(); });
  EXPECT_EQ(fake.programs, 1);
  // glGetError now never returns GL_NO_ERROR, yet the pass still returns instead of draining
  // errors forever.
  fake.sticky_error = GL_CONTEXT_LOST;
  gl.render(10, 10, [](OpenGl& r) { r.register_<testing::GreyQuad>(); });
  // A new type builds a second program and deletes the first, and the fragment source gains a
  // branch for type id 1.
  EXPECT_EQ(fake.programs, 2);
  EXPECT_EQ(fake.deleted_programs, 1);
  EXPECT_NE(fake.sources.back().find("else if(fragType == 1){"), std::string::npos);
}

}  // namespace
}  // namespace tessaline
