/*
 * Lists each OpenGL function the renderer calls once, in the TESSALINE_GL_FUNCTIONS table, and
 * derives two things from that one table. GlBindings gets one function-pointer member per entry,
 * and gl_entry_names() gives the same entries' names as data. load_from fills the members by
 * asking the caller's GlLoader for each name in turn, so an ARB, EXT, APPLE or OES alias serves
 * when the loader does not know the core name. Because members and names are both expanded from
 * the table, they share its order and number of entries.
 */
#pragma once

// The OpenGL entry points the renderer uses, loaded by name through a lookup
// the caller provides. Includes the core-profile GL header: keep it out of
// files that include <GL/gl.h>.

#include <GL/glcorearb.h>

#include <array>
#include <cstddef>
#include <span>

#include "tessaline/opengl.h"

namespace tessaline::opengl {

// Each entry: member, function type, then its names in the order they are tried.
#define TESSALINE_GL_FUNCTIONS(X)                                                                 \
  X(glGetError, PFNGLGETERRORPROC, "glGetError")                                                  \
  X(glGetIntegerv, PFNGLGETINTEGERVPROC, "glGetIntegerv")                                         \
  X(glClear, PFNGLCLEARPROC, "glClear")                                                           \
  X(glViewport, PFNGLVIEWPORTPROC, "glViewport")                                                  \
  X(glEnable, PFNGLENABLEPROC, "glEnable")                                                        \
  X(glDisable, PFNGLDISABLEPROC, "glDisable")                                                     \
  X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC, "glBlendFuncSeparate")                       \
  X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, "glBindFramebuffer")                             \
  X(glGenBuffers, PFNGLGENBUFFERSPROC, "glGenBuffers", "glGenBuffersARB")                         \
  X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC, "glDeleteBuffers", "glDeleteBuffersARB")             \
  X(glBindBuffer, PFNGLBINDBUFFERPROC, "glBindBuffer", "glBindBufferARB")                         \
  X(glBufferData, PFNGLBUFFERDATAPROC, "glBufferData", "glBufferDataARB")                         \
  X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC, "glMapBufferRange", "glMapBufferRangeEXT")         \
  X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC, "glUnmapBuffer", "glUnmapBufferARB", "glUnmapBufferOES") \
  X(glFlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC, "glFlushMappedBufferRange",        \
    "glFlushMappedBufferRangeAPPLE", "glFlushMappedBufferRangeEXT")                               \
  X(glGenTextures, PFNGLGENTEXTURESPROC, "glGenTextures")                                         \
  X(glDeleteTextures, PFNGLDELETETEXTURESPROC, "glDeleteTextures")                                \
  X(glBindTexture, PFNGLBINDTEXTUREPROC, "glBindTexture", "glBindTextureEXT")                     \
  X(glActiveTexture, PFNGLACTIVETEXTUREPROC, "glActiveTexture", "glActiveTextureARB")             \
  X(glTexImage2D, PFNGLTEXIMAGE2DPROC, "glTexImage2D")                                            \
  X(glTexParameteri, PFNGLTEXPARAMETERIPROC, "glTexParameteri")                                   \
  X(glTexBuffer, PFNGLTEXBUFFERPROC, "glTexBuffer", "glTexBufferARB", "glTexBufferEXT",           \
    "glTexBufferOES")                                                                             \
  X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC, "glGenVertexArrays", "glGenVertexArraysAPPLE",   \
    "glGenVertexArraysOES")                                                                       \
  X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC, "glDeleteVertexArrays",                    \
    "glDeleteVertexArraysAPPLE", "glDeleteVertexArraysOES")                                       \
  X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC, "glBindVertexArray", "glBindVertexArrayOES")     \
  X(glCreateShader, PFNGLCREATESHADERPROC, "glCreateShader", "glCreateShaderObjectARB")           \
  X(glDeleteShader, PFNGLDELETESHADERPROC, "glDeleteShader")                                      \
  X(glShaderSource, PFNGLSHADERSOURCEPROC, "glShaderSource", "glShaderSourceARB")                 \
  X(glCompileShader, PFNGLCOMPILESHADERPROC, "glCompileShader", "glCompileShaderARB")             \
  X(glGetShaderiv, PFNGLGETSHADERIVPROC, "glGetShaderiv")                                         \
  X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC, "glGetShaderInfoLog")                          \
  X(glCreateProgram, PFNGLCREATEPROGRAMPROC, "glCreateProgram", "glCreateProgramObjectARB")       \
  X(glDeleteProgram, PFNGLDELETEPROGRAMPROC, "glDeleteProgram")                                   \
  X(glAttachShader, PFNGLATTACHSHADERPROC, "glAttachShader", "glAttachObjectARB")                 \
  X(glLinkProgram, PFNGLLINKPROGRAMPROC, "glLinkProgram", "glLinkProgramARB")                     \
  X(glGetProgramiv, PFNGLGETPROGRAMIVPROC, "glGetProgramiv")                                      \
  X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC, "glGetProgramInfoLog")                       \
  X(glUseProgram, PFNGLUSEPROGRAMPROC, "glUseProgram", "glUseProgramObjectARB")                   \
  X(glUniform1i, PFNGLUNIFORM1IPROC, "glUniform1i", "glUniform1iARB")                             \
  X(glUniform1f, PFNGLUNIFORM1FPROC, "glUniform1f", "glUniform1fARB")                             \
  X(glUniform2f, PFNGLUNIFORM2FPROC, "glUniform2f", "glUniform2fARB")                             \
  X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC, "glGetUniformLocation",                    \
    "glGetUniformLocationARB")                                                                    \
  X(glDrawArrays, PFNGLDRAWARRAYSPROC, "glDrawArrays", "glDrawArraysEXT")                         \
  X(glGenQueries, PFNGLGENQUERIESPROC, "glGenQueries", "glGenQueriesARB")                         \
  X(glDeleteQueries, PFNGLDELETEQUERIESPROC, "glDeleteQueries", "glDeleteQueriesARB")             \
  X(glBeginQuery, PFNGLBEGINQUERYPROC, "glBeginQuery", "glBeginQueryARB")                         \
  X(glEndQuery, PFNGLENDQUERYPROC, "glEndQuery", "glEndQueryARB")                                 \
  X(glGetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVPROC, "glGetQueryObjectuiv")                       \
  X(glGetQueryObjectiv, PFNGLGETQUERYOBJECTIVPROC, "glGetQueryObjectiv")

// Holds one pointer per table entry, named after the core function and typed with the matching
// PFNGL...PROC from the core-profile header. A default-constructed GlBindings has every member
// null, so calls should go through the one returned by load_from, where unknown functions are
// stubs rather than null.
struct GlBindings {
// Expands one entry into a member declaration. The variadic part takes up the names, which a
// declaration does not use, so entries with one to four names all expand the same way.
#define TESSALINE_GL_MEMBER(member, type, ...) type member = nullptr;
  // Adding or reordering a table entry changes the members here in the same way, so the table is
  // the only place to edit when the renderer needs another GL function.
  TESSALINE_GL_FUNCTIONS(TESSALINE_GL_MEMBER)
#undef TESSALINE_GL_MEMBER

  // A function none of whose names the loader knows becomes a stub that stops
  // with "called an unloaded opengl function" when called.
  static GlBindings load_from(const GlLoader& loader);
};

// The names of each entry, in table order (first name, then the alternatives).
struct GlEntryNames {
  // Has four slots because the longest entries, such as glTexBuffer, list four names; an entry
  // given a fifth name would not fit.
  std::array<const char*, 4> names;
  // Counts how many leading slots of names are used. It is at least 1, since every entry lists its
  // core name first.
  std::size_t count;
};
// Returns one element per table entry, in the same order as the GlBindings members. For example,
// glUnmapBuffer's element has count 3: glUnmapBuffer, glUnmapBufferARB, glUnmapBufferOES.
std::span<const GlEntryNames> gl_entry_names();

}  // namespace tessaline::opengl
