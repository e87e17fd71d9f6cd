#include "Rectangle.h"

#include "Display.h"
#include "Image.h"

// The parts of Rectangle that reach the default canvas and images.

namespace Fovix {

Rectangle& Rectangle::centering() { return centering(Display::getCenter()); }
Rectangle& Rectangle::centering(const Image& image) { return centering(image.getCenter()); }

const Rectangle& Rectangle::draw() const { return draw(color); }

const Rectangle& Rectangle::draw(const Color& c) const {
    Display::rect(*this, c);
    return *this;
}

const Rectangle& Rectangle::display() const { return draw(color); }
const Rectangle& Rectangle::display(const Color& c) const { return draw(c); }

}  // namespace Fovix
