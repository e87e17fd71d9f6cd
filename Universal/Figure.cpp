/*
 * Sets and moves a figure's centre and draws it at an offset; every centring form, and shift, ends
 * in the three-value centering.
 */
#include "Figure.h"

#include "Display.h"

#include <GL/gl.h>

namespace Fovix {

Figure::~Figure() = default;

Figure& Figure::centering() { return centering(Display::getHcenter(), Display::getVcenter(), 0); }

Figure& Figure::centering(const Point& p) { return centering(p.x, p.y, 0); }

Figure& Figure::centering(double x, double y, double z) {
    center.x = x;
    center.y = y;
    center.z = z;
    return *this;
}

Figure& Figure::shift(double dx, double dy, double dz) {
    return centering(center.x + dx, center.y + dy, center.z + dz);
}

const Figure& Figure::draw(double x, double y, double z) const {
    // The push and pop keep the translation from lasting in the caller's current matrix after
    // draw() returns.
    glPushMatrix();
    glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
    draw();
    glPopMatrix();
    return *this;
}

}  // namespace Fovix
