/*
 * Keeps a rectangle's four inclusive edges in order, with set() swapping crossed pairs; shift(),
 * resize() and clip() all pass through it. The constructors that take sizes refuse non-positive
 * ones through requirePositiveSize, while set() and resize() accept any values. Width and height
 * add one to the edge distance, but centring uses the distance itself, so the centre is always the
 * mean of opposite edges.
 */
#include "Rectangle.h"

#include "Exception.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace Fovix {

namespace {

void requirePositiveSize(double width, double height) {
    // Written as !(x > 0) so that NaN sizes are refused together with zero and negative ones.
    if (!(width > 0) || !(height > 0))
        throw Exception(typeid(Rectangle), "SIZE ERROR", "Width and Height must be defined as positive value.");
}

}  // namespace

Rectangle::Rectangle() : left(0), top(0), right(0), bottom(0) {}

Rectangle::Rectangle(double width, double height) {
    requirePositiveSize(width, height);
    set(width, height);
}

Rectangle::Rectangle(double l, double t, double r, double b) {
    // The check runs before set() swaps, so crossed corners such as (10, 0, 0, 5) are refused here
    // although set() would accept them.
    requirePositiveSize(r - l, b - t);
    set(l, t, r, b);
}

Rectangle& Rectangle::set(double l, double t, double r, double b) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    left = l;
    top = t;
    right = r;
    bottom = b;
    return *this;
}

Rectangle& Rectangle::set(double width, double height) {
    left = 0;
    top = 0;
    // Example: width 100 gives right 99, so getWidth() returns 100 again.
    right = width - 1;
    bottom = height - 1;
    return *this;
}

Rectangle& Rectangle::set(const Point& p1, const Point& p2) { return set(p1.x, p1.y, p2.x, p2.y); }
Rectangle& Rectangle::set(const Rectangle& r) { return set(r.left, r.top, r.right, r.bottom); }

Rectangle& Rectangle::shift(double dx, double dy) { return set(left + dx, top + dy, right + dx, bottom + dy); }

Rectangle& Rectangle::centering(double x, double y) {
    // Uses the edge distance, not getWidth(): a rectangle 100 pixels wide has w 99, so centring on
    // x 400 gives 350.5 to 449.5.
    const double w = std::fabs(right - left);
    const double h = std::fabs(bottom - top);
    left = x - w * 0.5;
    right = x + w * 0.5;
    top = y - h * 0.5;
    bottom = y + h * 0.5;
    return *this;
}

Rectangle& Rectangle::centering(const Point& p) { return centering(p.x, p.y); }
Rectangle& Rectangle::centering(const Rectangle& r) { return centering(r.getCenter()); }

Rectangle& Rectangle::resize(double width, double height) {
    const Point c = getCenter();
    set(width, height);
    return centering(c);
}

Rectangle& Rectangle::clip(const Rectangle& other) {
    // Example: spans of 0 to 10 and 20 to 30 give left 20 and right 10, which set() swaps into 10
    // to 20.
    return set(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
               std::min(bottom, other.bottom));
}

Rectangle& Rectangle::crip(const Rectangle& other) { return clip(other); }
Rectangle& Rectangle::clipped_by(const Rectangle& other) { return clip(other); }
Rectangle& Rectangle::cripped(const Rectangle& other) { return clip(other); }

Rectangle& Rectangle::setColor(const Color& c) {
    color = c;
    return *this;
}

double Rectangle::getWidth() const { return std::fabs(right - left) + 1; }
double Rectangle::getHeight() const { return std::fabs(bottom - top) + 1; }
double Rectangle::getHcenter() const { return (left + right) * 0.5; }
double Rectangle::getVcenter() const { return (top + bottom) * 0.5; }
Point Rectangle::getCenter() const { return Point(getHcenter(), getVcenter()); }

bool Rectangle::include(double x, double y) const { return left <= x && x <= right && top <= y && y <= bottom; }

bool Rectangle::include(const Point& p) const { return include(p.x, p.y); }

bool Rectangle::include(const Rectangle& r) const {
    return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
}

}  // namespace Fovix
