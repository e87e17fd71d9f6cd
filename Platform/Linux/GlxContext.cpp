#include "APIImageProperties.h"
#include "PlatformGL.h"

#include <GL/glx.h>

namespace Fovix {

void* currentGLContext() {
    return glXGetCurrentContext();
}

bool currentContextTakesAnyTextureSize() {
    return APIImageProperties::supportsNonPowerOfTwo(reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                                                     reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
}

} // namespace Fovix
