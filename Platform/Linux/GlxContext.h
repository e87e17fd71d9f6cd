#ifndef FOVIX_GLX_CONTEXT_H
#define FOVIX_GLX_CONTEXT_H

// The canvas's GLX context and its swap control (the context questions of
// PlatformGL.h are answered in GlxContext.cpp too).

#include <GL/glx.h>

namespace Fovix {

// A context for `visual`, made current on `window` on the calling thread.
// Null, with nothing left behind, where the server refuses it (one without
// indirect GLX, when Mesa is told to render indirectly, refuses with an X error).
//
//   GLXContext context = createCurrentContext(display, visual, window);
//   ...
//   destroyCurrentContext(display, context);
GLXContext createCurrentContext(::Display* display, XVisualInfo* visual, Window window);

// Releases the calling thread's current context and destroys `context`; the
// textures it holds are forgotten first (APIImageProperties::contextDestroyed).
void destroyCurrentContext(::Display* display, GLXContext context);

// Sets swap interval 1 on `window`, through the first of GLX_EXT_swap_control,
// GLX_MESA_swap_control and GLX_SGI_swap_control that the server's GLX
// extension string lists: drivers may export the entry points of others and
// crash when they are called. False where none is listed or the call fails.
bool lockSwapsToRetrace(::Display* display, int screen, Window window);

}  // namespace Fovix

#endif
