/*
 * Creates and destroys the canvas's GLX context, answers questions about the current context and
 * sets swap interval 1. Each call the server may refuse runs under an XErrorTrap, whose sync()
 * reports the X errors that arrived; a context that draws an error is destroyed and not returned.
 */
#include "GlxContext.h"

#include "APIImageProperties.h"
#include "PlatformGL.h"
#include "XHelpers.h"

#include <GL/glxext.h>

namespace Fovix {

void* currentGLContext() { return glXGetCurrentContext(); }

bool currentContextTakesAnyTextureSize() {
    // The GL version and extension strings together decide whether textures of any size are taken.
    return APIImageProperties::supportsNonPowerOfTwo(reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                                                     reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
}

namespace {

void destroy(::Display* display, GLXContext context) {
    APIImageProperties::contextDestroyed(context);  // its textures go with it
    XErrorTrap refusedContext(display);
    glXDestroyContext(display, context);
}

}  // namespace

GLXContext createCurrentContext(::Display* display, XVisualInfo* visual, Window window) {
    XErrorTrap trap(display);
    // No share list; True asks for direct rendering.
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (!context)
        return nullptr;
    // The context can come back non-null while the server's refusal arrives only as a later X
    // error, which sync() brings in.
    if (trap.sync() != 0) {
        destroy(display, context);
        return nullptr;
    }
    const bool current = glXMakeCurrent(display, window, context);
    if (!current || trap.sync() != 0) {
        // The thread is released first so it is not left with a destroyed context current.
        if (current)
            glXMakeCurrent(display, None, nullptr);
        destroy(display, context);
        return nullptr;
    }
    return context;
}

void destroyCurrentContext(::Display* display, GLXContext context) {
    glXMakeCurrent(display, None, nullptr);
    destroy(display, context);
}

bool lockSwapsToRetrace(::Display* display, int screen, Window window) {
    const char* extensions = glXQueryExtensionsString(display, screen);
    auto entry = [](const char* name) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); };
    if (listsExtension(extensions, "GLX_EXT_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(entry("glXSwapIntervalEXT"))) {
            XErrorTrap trap(display);
            set(display, window, 1);
            // The EXT entry returns nothing, so only X errors tell it failed; the MESA and SGI
            // entries return 0 on success.
            return trap.sync() == 0;
        }
    }
    if (listsExtension(extensions, "GLX_MESA_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(entry("glXSwapIntervalMESA")))
            return set(1) == 0;
    }
    if (listsExtension(extensions, "GLX_SGI_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(entry("glXSwapIntervalSGI")))
            return set(1) == 0;
    }
    return false;
}

}  // namespace Fovix
