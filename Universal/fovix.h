#ifndef FOVIX_H
#define FOVIX_H

// Fovix: one header for every user-facing class.
//
//   #include <fovix.h>
//   using namespace Fovix;
//   void fovix_main() { ... }

#include "Framework.h"
#include "Exception.h"
#include "Drawable.h"
#include "Clock.h"
#include "AppState.h"
#include "File.h"
#include "Math/Numeric.h"
#include "Math/Random.h"

#endif
