#ifndef FOVIX_MATH_NUMERIC_H
#define FOVIX_MATH_NUMERIC_H

namespace Fovix {

// The framework's pi: the double nearest to the decimal 3.14159265358979, which
// every angle conversion uses (3.1e-15 below the double nearest to pi).
const double PI = 3.14159265358979;

namespace Math {

// Floored remainder a - b * floor(a / b): it has the sign of b, so mod(-1, 3600) is 3599.
// b = 0 gives NaN.
double mod(double a, double b);

// ceil(x) when the signed fractional part of x is >= 0.5, floor(x) otherwise:
// round(2.5) = 3, round(-0.2) = -1, round(-2.5) = -3.
int round(double x);

}  // namespace Math
}  // namespace Fovix

#endif
