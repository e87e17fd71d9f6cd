#ifndef FOVIX_LENGTH_H
#define FOVIX_LENGTH_H

#include "Units.h"

namespace Fovix {

// A length, one number with no unit of its own: 2.5 | pixel.
class Length {
public:
    double value;

    Length() : value(0) {}
    Length(int v) : value(v) {}
    Length(double v) : value(v) {}

    operator double() const { return value; }
    Length& operator=(double v) {
        value = v;
        return *this;
    }
};

Length operator|(double v, LENGTH_PIXEL& tag);

}  // namespace Fovix

#endif
