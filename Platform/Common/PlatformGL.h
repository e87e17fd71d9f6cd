#ifndef FOVIX_PLATFORM_GL_H
#define FOVIX_PLATFORM_GL_H

// OpenGL as both platform layers use it: <GL/gl.h> (on Windows after
// <windows.h>, which it needs), and the few context questions whose answer
// each platform gives in its own way (GlxContext.cpp, WglContext.cpp).

#ifdef _WIN32
#include "Win32.h"
#endif
#include <GL/gl.h>

namespace Fovix {

// The GL context current on the calling thread (a GLXContext or an HGLRC);
// null when there is none.
void* currentGLContext();

// Whether the current context takes textures of any size; otherwise their
// sides are powers of two.
bool currentContextTakesAnyTextureSize();

// Whether a space-separated extension list (glGetString(GL_EXTENSIONS),
// glXQueryExtensionsString, wglGetExtensionsStringEXT) names `name` as a
// whole word, not merely one that begins with it. A null list names nothing.
//
//   if (listsExtension(glXQueryExtensionsString(display, screen), "GLX_EXT_swap_control"))
bool listsExtension(const char* extensions, const char* name);

}  // namespace Fovix

#endif
