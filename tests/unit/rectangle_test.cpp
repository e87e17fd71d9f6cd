/*
 * Tests for Point and Rectangle, run without a display. Each check compares edges exactly, so the
 * half-pixel edges that centring produces must come out exact. A Rectangle's edges are inclusive:
 * its width is right − left + 1. The constructors refuse sizes that are not positive or are NaN,
 * while set() accepts any edges and sorts crossed ones. Geometry calls return the same object so
 * they can be chained, and none of them changes the colour.
 */
#include "Exception.h"
#include "Point.h"
#include "Rectangle.h"

#include <gtest/gtest.h>

#include <limits>

using Fovix::Color;
using Fovix::Exception;
using Fovix::Point;
using Fovix::Rectangle;

namespace {

void expectEdges(const Rectangle& r, double left, double top, double right, double bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

// fourValues picks the edge constructor (a, b, c, d) or the size constructor (a, b); c and d only
// appear in the failure text. Only Exception is caught, so any other exception also fails the
// test.
void expectSizeError(double a, double b, double c, double d, bool fourValues) {
    try {
        if (fourValues)
            Rectangle(a, b, c, d);
        else
            Rectangle(a, b);
        FAIL() << "no error for " << a << " " << b << " " << c << " " << d;
    } catch (const Exception& e) {
        EXPECT_EQ(e.type, typeid(Rectangle));
        EXPECT_EQ(e.title, "SIZE ERROR");
        EXPECT_EQ(e.message, "Width and Height must be defined as positive value.");
    }
}

TEST(Point, SetShiftAndCentering) {
    EXPECT_EQ(Point().x, 0);
    EXPECT_EQ(Point().y, 0);
    Point p(1, 2);
    // (7, 8) shifted by (1, −1) becomes (8, 7). Both calls return the same point.
    Point& same = p.set(7, 8).shift(1, -1);
    EXPECT_EQ(&same, &p);
    EXPECT_EQ(p.getX(), 8);
    EXPECT_EQ(p.getY(), 7);
    Point q;
    q.centering(7, 8);
    Point s;
    s.set(7, 8);
    EXPECT_EQ(q.x, s.x);
    EXPECT_EQ(q.y, s.y);
    // dup() returns a separate copy, so setting d's x leaves q.x at 7.
    Point d = q.dup().setX(1).setY(2);
    EXPECT_EQ(q.x, 7);
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.y, 2);
}

TEST(Rectangle, DefaultHoldsZerosInOpaqueBlack) {
    const Rectangle r;
    expectEdges(r, 0, 0, 0, 0);
    EXPECT_TRUE(r.color == Color(0, 0, 0, 1));
}

TEST(Rectangle, SizeConstructorHasInclusiveEdges) {
    const Rectangle r(10, 20);
    // A width of 10 gives right = 9, and the centre is (0 + 9) / 2 = 4.5.
    expectEdges(r, 0, 0, 9, 19);
    EXPECT_EQ(r.getWidth(), 10);
    EXPECT_EQ(r.getHeight(), 20);
    EXPECT_EQ(r.getCenter().x, 4.5);
    EXPECT_EQ(r.getCenter().y, 9.5);
    EXPECT_TRUE(r.color == Color(0, 0, 0, 1));
}

TEST(Rectangle, ConstructorsRefuseNonPositiveSizes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectSizeError(0, 5, 0, 0, false);
    expectSizeError(5, -1, 0, 0, false);
    expectSizeError(nan, 5, 0, 0, false);
    expectSizeError(0, 0, 0, 5, true);  // one pixel wide
    expectSizeError(5, 0, 0, 5, true);  // crossed left and right
    expectSizeError(0, 5, 5, 0, true);  // crossed top and bottom
    expectSizeError(0, 0, nan, 5, true);
    // Edges 0 to 1, which is two pixels each way, is the smallest size the constructor accepts.
    EXPECT_NO_THROW(Rectangle(0, 0, 1, 1));
}

TEST(Rectangle, SetAcceptsWhatTheConstructorRefuses) {
    Rectangle r;
    r.set(0, 0, 0, 5);
    EXPECT_EQ(r.getWidth(), 1);
    EXPECT_EQ(r.getHeight(), 6);
    // Crossed left and right edges are swapped: left 5, right 0 becomes 0 to 5.
    r.set(5, 0, 0, 5);
    expectEdges(r, 0, 0, 5, 5);
    r.set(1, 9, 3, 2);
    expectEdges(r, 1, 2, 3, 9);
    r.set(Point(10, 1), Point(2, 7));
    expectEdges(r, 2, 1, 10, 7);
    r.set(4, 3);
    expectEdges(r, 0, 0, 3, 2);
}

TEST(Rectangle, SetFromRectangleKeepsOwnColourAssignmentCopiesIt) {
    Rectangle red(1, 2, 3, 4);
    red.setColor(Color::red);
    Rectangle blue(10, 10);
    blue.setColor(Color::blue);
    // set(Rectangle) copies only the edges. Plain assignment also copies the colour.
    blue.set(red);
    expectEdges(blue, 1, 2, 3, 4);
    EXPECT_TRUE(blue.color == Color::blue);
    blue = red;
    EXPECT_TRUE(blue.color == Color::red);
    EXPECT_TRUE(red.dup().color == Color::red);
}

TEST(Rectangle, IncludeTakesAllFourEdges) {
    const Rectangle r(10, 10);
    EXPECT_TRUE(r.include(9, 9));
    EXPECT_TRUE(r.include(0, 0));
    EXPECT_TRUE(r.include(Point(4.5, 9)));
    EXPECT_FALSE(r.include(10, 0));
    // Columns run from 0 to 9 inclusive, so 9.5 is already outside.
    EXPECT_FALSE(r.include(9.5, 0));
    EXPECT_FALSE(r.include(-0.5, 3));
    EXPECT_TRUE(r.include(r));
    EXPECT_TRUE(r.include(Rectangle(2, 2, 9, 9)));
    EXPECT_FALSE(r.include(Rectangle(2, 2, 10, 9)));
}

TEST(Rectangle, CenteringKeepsSize) {
    Rectangle r(10, 10);
    Rectangle& same = r.centering(100, 100);
    EXPECT_EQ(&same, &r);
    // A width of 10 around 100 spans 100 ± 4.5.
    expectEdges(r, 95.5, 95.5, 104.5, 104.5);
    EXPECT_EQ(r.getWidth(), 10);
    EXPECT_EQ(r.getCenter().x, 100);
    EXPECT_EQ(r.getCenter().y, 100);

    Rectangle odd(11, 3);
    odd.centering(Point(100, 50));
    // A width of 11 around 100 spans 100 ± 5, and a height of 3 around 50 spans 49 to 51.
    expectEdges(odd, 95, 49, 105, 51);

    Rectangle other(5, 5, 25, 45);
    Rectangle small(4, 4);
    small.centering(other);
    // The other rectangle's centre is (15, 25), so a 4 × 4 rectangle spans ± 1.5 around it.
    expectEdges(small, 13.5, 23.5, 16.5, 26.5);
}

TEST(Rectangle, ResizeKeepsCentre) {
    Rectangle r(11, 11);
    r.centering(50, 50).resize(4, 6);
    // At 45 to 55 the centre is 50, and 4 × 6 around 50 gives ± 1.5 and ± 2.5.
    expectEdges(r, 48.5, 47.5, 51.5, 52.5);
}

TEST(Rectangle, ShiftMovesAllEdges) {
    Rectangle r(2, 3, 12, 8);
    r.shift(3, -2);
    expectEdges(r, 5, 1, 15, 6);
    // 15 − 5 + 1 = 11.
    EXPECT_EQ(r.getWidth(), 11);
    EXPECT_EQ(r.getHeight(), 6);
}

TEST(Rectangle, ClipGivesTheOverlapOrTheGap) {
    Rectangle a(0, 0, 9, 9);
    const Rectangle b(5, 5, 20, 20);
    a.clip(b);
    expectEdges(a, 5, 5, 9, 9);
    expectEdges(b, 5, 5, 20, 20);

    Rectangle c(0, 0, 9, 9);
    EXPECT_NO_THROW(c.clip(Rectangle(20, 0, 29, 9)));
    // Rectangles that do not overlap do not throw. The edges come out sorted, spanning the gap
    // from column 9 to column 20.
    expectEdges(c, 9, 0, 20, 9);

    // the other names do the same
    for (int form = 0; form < 3; ++form) {
        Rectangle d(0, 0, 9, 9);
        if (form == 0)
            d.crip(b);
        else if (form == 1)
            d.clipped_by(b);
        else
            d.cripped(b);
        expectEdges(d, 5, 5, 9, 9);
    }
}

TEST(Rectangle, GeometryLeavesColourAlone) {
    Rectangle r(10, 10);
    r.setColor(Color::green);
    // Each call returns the rectangle, so the whole chain works on r.
    r.set(1, 1, 5, 5).shift(1, 1).centering(3, 3).resize(2, 2).clip(Rectangle(100, 100));
    EXPECT_TRUE(r.color == Color::green);
}

}  // namespace
