#include "PlatformGL.h"

namespace Fovix {

void* currentGLContext() { return wglGetCurrentContext(); }

// Textures keep power-of-two sides: OpenGL 1.1, all that Windows promises, takes no others.
bool currentContextTakesAnyTextureSize() { return false; }

}  // namespace Fovix
