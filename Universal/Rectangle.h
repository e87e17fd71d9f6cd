#ifndef FOVIX_RECTANGLE_H
#define FOVIX_RECTANGLE_H

#include "Color.h"
#include "Point.h"

namespace Fovix {

class Image;

// An area of pixels with inclusive edges: left 0 and right 9 is ten pixels wide.
// Width and height are always the edge distance plus one.
//
//   Rectangle r(100, 50);        // (0, 0)-(99, 49)
//   r.centering(400, 300);       // (350.5, 275.5)-(449.5, 324.5)
//   r.setColor(Color::red).draw();
//
// Everything that sets the four edges swaps crossed pairs into order, so
// left <= right and top <= bottom afterwards. The rectangle carries a colour of
// its own (opaque black at first), which only setColor() and assignment change.
class Rectangle {
public:
    double left;
    double top;
    double right;
    double bottom;
    Color color;

    // All edges 0, opaque black.
    Rectangle();
    // (0, 0)-(width - 1, height - 1); both sizes must be positive ("SIZE ERROR").
    Rectangle(double width, double height);
    // As set(l, t, r, b), but r - l and b - t must be positive ("SIZE ERROR").
    Rectangle(double l, double t, double r, double b);

    // Stores the edges, swapping crossed pairs. No size check.
    Rectangle& set(double l, double t, double r, double b);
    // (0, 0)-(width - 1, height - 1). No size check.
    Rectangle& set(double width, double height);
    // Two opposite corners, in any order.
    Rectangle& set(const Point& p1, const Point& p2);
    // Takes the edges of r; keeps this rectangle's own colour.
    Rectangle& set(const Rectangle& r);
    Rectangle& shift(double dx, double dy);

    // Moves the rectangle, keeping its size, so that its centre is (x, y).
    Rectangle& centering(double x, double y);
    Rectangle& centering(const Point& p);
    // Centres on the default display.
    Rectangle& centering();
    // Centres on the centre of image.
    Rectangle& centering(const Image& image);
    Rectangle& centering(const Rectangle& r);
    // Keeps the centre and takes the new size. No size check.
    Rectangle& resize(double width, double height);

    // Becomes the intersection with other. Where the two do not overlap on an
    // axis, the result spans the gap between them on that axis.
    Rectangle& clip(const Rectangle& other);
    Rectangle& crip(const Rectangle& other);
    Rectangle& clipped_by(const Rectangle& other);
    Rectangle& cripped(const Rectangle& other);

    Rectangle& setColor(const Color& c);

    double getLeft() const { return left; }
    double getTop() const { return top; }
    double getRight() const { return right; }
    double getBottom() const { return bottom; }
    double getWidth() const;
    double getHeight() const;
    double getHcenter() const;
    double getVcenter() const;
    Point getCenter() const;

    // All four edges belong to the rectangle.
    bool include(double x, double y) const;
    bool include(const Point& p) const;
    // True when r lies wholly inside (a rectangle includes itself).
    bool include(const Rectangle& r) const;

    Rectangle dup() const { return *this; }

    // Paints the rectangle on the default canvas, in its own colour or in c.
    const Rectangle& draw() const;
    const Rectangle& draw(const Color& c) const;
    const Rectangle& display() const;
    const Rectangle& display(const Color& c) const;
};

}  // namespace Fovix

#endif
