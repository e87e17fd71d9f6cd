/*
 * Tests Figure's centring through Recorder, a subclass that logs each three-value centering call
 * before passing it on to Figure. Calls made through a Figure reference show that shift() and the
 * Point overload end in the virtual three-value centering. The no-argument form throws NO CANVAS
 * when there is no canvas, and it records nothing.
 */
#include "Exception.h"
#include "Figure.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Fovix;

namespace {

// Records every three-value centring it is given, then stores it.
class Recorder : public Figure {
public:
    struct Call {
        double x, y, z;
    };
    std::vector<Call> calls;

    Figure& centering(double x, double y, double z) override {
        calls.push_back({x, y, z});
        return Figure::centering(x, y, z);
    }
    using Figure::centering;

    // draw() only returns the figure itself.
    const Figure& draw() const override { return *this; }
    using Figure::draw;
};

TEST(Figure, NewCentreIsOrigin) {
    const Recorder f;
    EXPECT_EQ(static_cast<double>(f.center.x), 0);
    EXPECT_EQ(static_cast<double>(f.center.y), 0);
    EXPECT_EQ(static_cast<double>(f.center.z), 0);
}

TEST(Figure, CenteringStoresTheCentre) {
    Recorder f;
    Figure& same = f.centering(1, 2, 3);
    EXPECT_EQ(&same, &f);
    EXPECT_EQ(static_cast<double>(f.center.x), 1);
    EXPECT_EQ(static_cast<double>(f.center.y), 2);
    EXPECT_EQ(static_cast<double>(f.center.z), 3);
}

TEST(Figure, ShiftAndPointCenteringGoThroughTheOverride) {
    Recorder f;
    f.centering(10, 20, 5);
    Figure& base = f;
    // shift adds to the current centre: (10, 20, 5) + (1, 2, 0) gives the call (11, 22, 5).
    Figure& same = base.shift(1, 2, 0);
    EXPECT_EQ(&same, &f);
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[1].x, 11);
    EXPECT_EQ(f.calls[1].y, 22);
    EXPECT_EQ(f.calls[1].z, 5);

    // A two-dimensional Point passes 0 as z.
    base.centering(Point(7, 8));
    ASSERT_EQ(f.calls.size(), 3u);
    EXPECT_EQ(f.calls[2].x, 7);
    EXPECT_EQ(f.calls[2].y, 8);
    EXPECT_EQ(f.calls[2].z, 0);
}

TEST(Figure, CenteringOnTheDisplayNeedsACanvas) {
    Recorder f;
    try {
        f.centering();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.title, "NO CANVAS");
    }
    // The error comes before the three-value centering is reached.
    EXPECT_TRUE(f.calls.empty());
}

TEST(Figure, CentreCoordinatesAreNumbersAndLengths) {
    Recorder f;
    // Assigning a double gives back the double, and the coordinate also converts to a Length.
    const double assigned = (f.center.x = 3.5);
    EXPECT_EQ(assigned, 3.5);
    const Length asLength = f.center.x;
    EXPECT_EQ(asLength.value, 3.5);
    // Assigning a Length, here 2.5 pixels, gives back a Length, and the stored number is 2.5.
    const Length result = (f.center.y = (2.5 | pixel));
    EXPECT_EQ(result.value, 2.5);
    EXPECT_EQ(static_cast<double>(f.center.y), 2.5);
    f.center.z = 4;
    EXPECT_EQ(f.center.z + 1.0, 5.0);
}

}  // namespace
