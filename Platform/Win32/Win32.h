#ifndef FOVIX_WIN32_H
#define FOVIX_WIN32_H

// <windows.h> as the Windows platform layer uses it: without the rarely used
// parts, and without the min and max macros.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#endif
