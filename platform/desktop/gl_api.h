// The OpenGL entry points the device uses, fetched at run time through SDL so
// that the program starts (and falls back to the software device) on a machine
// without a usable GL library.
#pragma once

#include <SDL_opengl.h>

namespace cw::desktop {

// name, type: GL 1.1 functions take their type from the prototype in the
// header (nothing is linked), later ones from glext's pointer types.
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
#define CW_GL_OPTIONAL_FUNCTIONS(X)                          \
    X(glBindFragDataLocation, PFNGLBINDFRAGDATALOCATIONPROC) \
    X(glBindFragDataLocationIndexed, PFNGLBINDFRAGDATALOCATIONINDEXEDPROC)

struct GlApi {
#define CW_GL_DECLARE(name, type) type name = nullptr;
    CW_GL_FUNCTIONS(CW_GL_DECLARE)
    CW_GL_OPTIONAL_FUNCTIONS(CW_GL_DECLARE)
#undef CW_GL_DECLARE

    // Fetches every entry point for the current context; false when one of
    // the required ones is missing.
    bool load();
};

}  // namespace cw::desktop
