#ifndef FOVIX_H
#define FOVIX_H

// Fovix: one header for every user-facing class.
//
//   #include <fovix.h>
//   using namespace Fovix;
//   void fovix_main() { ... }

#include "Angle.h"
#include "AppState.h"
#include "Canvas.h"
#include "Clock.h"
#include "Color.h"
#include "DataFile.h"
#include "Display.h"
#include "DotField.h"
#include "Drawable.h"
#include "Exception.h"
#include "Extent.h"
#include "Figure.h"
#include "File.h"
#include "Font.h"
#include "Framework.h"
#include "Grating.h"
#include "Image.h"
#include "ImageMask.h"
#include "Input.h"
#include "Keyboard.h"
#include "Length.h"
#include "Math/Numeric.h"
#include "Math/Random.h"
#include "Matrix.h"
#include "MatrixExpression.h"
#include "MatrixOverload.h"
#include "Mouse.h"
#include "Noise.h"
#include "Point.h"
#include "Range.h"
#include "Rectangle.h"
#include "TrialList.h"
#include "TriggerPort.h"
#include "Units.h"
#include "VariableMonitor.h"

#endif
