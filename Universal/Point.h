#ifndef FOVIX_POINT_H
#define FOVIX_POINT_H

namespace Fovix {

// A pixel position: x to the right, y downwards, in pixels.
class Point {
public:
    double x;
    double y;

    Point() : x(0), y(0) {}
    Point(double x, double y) : x(x), y(y) {}

    Point& set(double x, double y) {
        this->x = x;
        this->y = y;
        return *this;
    }
    Point& setX(double x) {
        this->x = x;
        return *this;
    }
    Point& setY(double y) {
        this->y = y;
        return *this;
    }
    double getX() const { return x; }
    double getY() const { return y; }

    // Becomes the centre of the default display.
    Point& centering();
    // Becomes (x, y), like set().
    Point& centering(double x, double y) { return set(x, y); }

    Point& shift(double dx, double dy) {
        x += dx;
        y += dy;
        return *this;
    }
    Point dup() const { return *this; }
};

}  // namespace Fovix

#endif
