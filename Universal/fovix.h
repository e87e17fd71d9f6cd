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
#include "DataFile.h"
#include "TrialList.h"
#include "Math/Numeric.h"
#include "Math/Random.h"
#include "Color.h"
#include "Point.h"
#include "Rectangle.h"
#include "Range.h"
#include "Matrix.h"
#include "MatrixExpression.h"
#include "MatrixOverload.h"
#include "Units.h"
#include "Angle.h"
#include "Length.h"
#include "Figure.h"
#include "Canvas.h"
#include "Display.h"
#include "Font.h"
#include "Image.h"
#include "Input.h"
#include "Keyboard.h"
#include "Mouse.h"
#include "VariableMonitor.h"

#endif
