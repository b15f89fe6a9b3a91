// The OpenGL entry points the device uses. On the desktop they are fetched
// at run time from the window system (SDL), so that the program starts (and
// falls back to the software device) on a machine without a usable GL
// library; in a browser they are WebGL 2's, linked in as OpenGL ES 3.0.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/gl.h>  // with glext.h: the pointer types of the later functions
#endif

namespace cw::gl {

// OpenGL ES 3.0 (WebGL 2) rather than desktop OpenGL 3.0: its shading
// language, no BGRA texel order, no dual-source blending.
#ifdef __EMSCRIPTEN__
inline constexpr bool kOpenGlEs = true;
#else
inline constexpr bool kOpenGlEs = false;
#endif

// name, type: GL 1.1 functions take their type from the prototype in the
// header (nothing is linked), later ones from glext's pointer types. ES has
// a prototype for every one of them.
#define CW_GL_FUNCTIONS(X)                                         \
    X(glGetString, decltype(&::glGetString))                       \
    X(glGetIntegerv, decltype(&::glGetIntegerv))                   \
    X(glGetError, decltype(&::glGetError))                         \
    X(glEnable, decltype(&::glEnable))                             \
    X(glDisable, decltype(&::glDisable))                           \
    X(glBlendFunc, decltype(&::glBlendFunc))                       \
    X(glClearColor, decltype(&::glClearColor))                     \
    X(glClear, decltype(&::glClear))                               \
    X(glScissor, decltype(&::glScissor))                           \
    X(glViewport, decltype(&::glViewport))                         \
    X(glPixelStorei, decltype(&::glPixelStorei))                   \
    X(glReadPixels, decltype(&::glReadPixels))                     \
    X(glReadBuffer, decltype(&::glReadBuffer))                     \
    X(glGenTextures, decltype(&::glGenTextures))                   \
    X(glDeleteTextures, decltype(&::glDeleteTextures))             \
    X(glBindTexture, decltype(&::glBindTexture))                   \
    X(glTexParameteri, decltype(&::glTexParameteri))               \
    X(glTexImage2D, decltype(&::glTexImage2D))                     \
    X(glTexSubImage2D, decltype(&::glTexSubImage2D))               \
    X(glDrawArrays, decltype(&::glDrawArrays))                     \
    X(glFinish, decltype(&::glFinish))                             \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                     \
    X(glBlendEquation, PFNGLBLENDEQUATIONPROC)                     \
    X(glCreateShader, PFNGLCREATESHADERPROC)                       \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                       \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                     \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                         \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)               \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                       \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                     \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                       \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)           \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                         \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                       \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)             \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                     \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                           \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)           \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                             \
    X(glUniform2i, PFNGLUNIFORM2IPROC)                             \
    X(glUniform1f, PFNGLUNIFORM1FPROC)                             \
    X(glUniform2f, PFNGLUNIFORM2FPROC)                             \
    X(glUniform4f, PFNGLUNIFORM4FPROC)                             \
    X(glUniform4i, PFNGLUNIFORM4IPROC)                             \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)

// Present only where the driver has them; null otherwise.
#ifdef __EMSCRIPTEN__
#define CW_GL_OPTIONAL_FUNCTIONS(X)
#define CW_GL_TYPE(name, type) decltype(&::name)
#else
#define CW_GL_OPTIONAL_FUNCTIONS(X)                          \
    X(glBindFragDataLocation, PFNGLBINDFRAGDATALOCATIONPROC) \
    X(glBindFragDataLocationIndexed, PFNGLBINDFRAGDATALOCATIONINDEXEDPROC)
#define CW_GL_TYPE(name, type) type
#endif

// An entry point's address by name, for the current context; null when the
// driver has none.
using GlLookup = void* (*)(const char* name);

struct GlApi {
#define CW_GL_DECLARE(name, type) CW_GL_TYPE(name, type) name = nullptr;
    CW_GL_FUNCTIONS(CW_GL_DECLARE)
    CW_GL_OPTIONAL_FUNCTIONS(CW_GL_DECLARE)
#undef CW_GL_DECLARE
#ifdef __EMSCRIPTEN__
    // WebGL 2 has none of these; the device does without them.
    void (*glBindFragDataLocation)(GLuint, GLuint, const GLchar*) = nullptr;
    void (*glBindFragDataLocationIndexed)(GLuint, GLuint, GLuint, const GLchar*) = nullptr;
#endif

    // Fetches every entry point for the current context; false when one of
    // the required ones is missing. In a browser they are linked, and the
    // lookup is not asked.
    bool load(GlLookup lookup);
};

}  // namespace cw::gl
