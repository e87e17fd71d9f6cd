/*
 * Sets a point to the default display's centre, from Display.
 */
#include "Point.h"

#include "Display.h"

namespace Fovix {

Point& Point::centering() {
    *this = Display::getCenter();
    return *this;
}

}  // namespace Fovix
