#ifndef FOVIX_MATRIX_OVERLOAD_H
#define FOVIX_MATRIX_OVERLOAD_H

#include "Matrix.h"

namespace Fovix {

// Element-wise mathematical functions of matrices. Each returns a new plain
// matrix and leaves its argument unchanged; an expression argument is computed
// first. Invalid elements follow the standard functions (sqrt(-1) is NaN).
//
//   Matrix grating = MatrixOverload::sin(x * (2 * PI / period));
namespace MatrixOverload {

Matrix sin(const Matrix& m);
Matrix cos(const Matrix& m);
Matrix tan(const Matrix& m);
Matrix exp(const Matrix& m);
Matrix sqrt(const Matrix& m);
// Every element raised to p.
Matrix pow(const Matrix& m, double p);
// Element (i, j) is a(i, j) when a(i, j) > b(i, j), otherwise b(i, j). Different
// dimensions throw "EXPRESSION ERROR" "Matrix size did not matched".
Matrix max(const Matrix& a, Matrix b);
// Element (i, j) is a(i, j) when a(i, j) < b(i, j), otherwise b(i, j).
Matrix min(const Matrix& a, Matrix b);

}  // namespace MatrixOverload

}  // namespace Fovix

#endif
