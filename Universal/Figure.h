#ifndef FOVIX_FIGURE_H
#define FOVIX_FIGURE_H

#include "Length.h"
#include "Point.h"

namespace Fovix {

// A shape that owns a centre and draws itself.
//
// centering(), centering(const Point&) and shift() all go through the
// three-value centering(), so a figure that overrides that one operation (to
// keep its edges in step with its centre, say) is moved correctly by all of
// them.
//
//   class Dot : public Figure {
//   public:
//       const Figure& draw() const override { ...; return *this; }
//   };
//   Dot d;
//   d.centering().shift(10, 0, 0);
class Figure {
public:
    class CENTER_ {
    public:
        // One centre coordinate, read and written as a number or a Length.
        class LENGTH_ {
        public:
            LENGTH_() : value_(0) {}
            operator double() const { return value_; }
            operator Length() const { return Length(value_); }
            double operator=(double v) { return value_ = v; }
            Length operator=(const Length& l) {
                value_ = l.value;
                return l;
            }

        private:
            double value_;
        };

        LENGTH_ x;
        LENGTH_ y;
        LENGTH_ z;
    };

    CENTER_ center;

    virtual ~Figure();

    // Centres on the default display, z 0.
    virtual Figure& centering();
    // Centres on p, z 0.
    virtual Figure& centering(const Point& p);
    virtual Figure& centering(double x, double y, double z);
    virtual Figure& shift(double dx, double dy, double dz);
    // Draws the figure in the current coordinate system of the drawing surface.
    virtual const Figure& draw() const = 0;
    // Draws the figure translated by (x, y, z).
    virtual const Figure& draw(double x, double y, double z) const;
};

}  // namespace Fovix

#endif
