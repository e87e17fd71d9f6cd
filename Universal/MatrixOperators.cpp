/*
 * Defines the arithmetic operators on matrices, each of which returns a MatrixExpression holding
 * the operands, the result's dimensions and an operation code. Each operator checks only the sizes
 * its operation needs. ~ marks a matrix as a mask that covers every row and column. A masked
 * operand turns * into an element-wise product and ^ into an element-wise power.
 */
#include "MatrixExpression.h"

#include "Exception.h"

namespace Fovix {

MatrixExpression operator+(const Matrix& a, const Matrix& b) {
    if (!a.check_size_equal(b))
        throw Exception("Argument Error +: Matrix size was unmatched.");
    return MatrixExpression(a.getRows(), a.getCols(), a, b, Matrix::PLUS);
}

MatrixExpression operator-(const Matrix& a, const Matrix& b) {
    if (!a.check_size_equal(b))
        throw Exception("Argument Error -: Matrix size was unmatched.");
    return MatrixExpression(a.getRows(), a.getCols(), a, b, Matrix::MINUS);
}

MatrixExpression operator*(const Matrix& a, const Matrix& b) {
    // If either side is masked, * means element-wise and needs equal sizes. Otherwise it is a
    // matrix product, and a 2×3 * 3×4 gives a 2×4 expression.
    if (a.op == Matrix::MASK || b.op == Matrix::MASK) {
        if (!a.check_size_equal(b))
            throw Exception("Argument Error *~: Matrix size was unmatched.");
        return MatrixExpression(a.getRows(), b.getCols(), a, b, Matrix::MULTIPLY_ELEMENTS);
    }
    if (!a.check_size_mul(b))
        throw Exception("Argument Error *: Matrix size was unmatched.");
    return MatrixExpression(a.getRows(), b.getCols(), a, b, Matrix::MULTIPLY);
}

// Scalar operations keep a's dimensions and need no size check.
MatrixExpression operator+(const Matrix& a, double x) {
    return MatrixExpression(a.getRows(), a.getCols(), a, x, Matrix::PLUS_SCALAR);
}

MatrixExpression operator-(const Matrix& a, double x) {
    return MatrixExpression(a.getRows(), a.getCols(), a, x, Matrix::MINUS_SCALAR);
}

MatrixExpression operator*(const Matrix& a, double x) {
    return MatrixExpression(a.getRows(), a.getCols(), a, x, Matrix::MULTIPLY_SCALAR);
}

MatrixExpression operator/(const Matrix& a, double x) {
    return MatrixExpression(a.getRows(), a.getCols(), a, x, Matrix::DIVIDE_SCALAR);
}

MatrixExpression operator^(const Matrix& a, double x) {
    if (a.op == Matrix::MASK)
        return MatrixExpression(a.getRows(), a.getCols(), a, x, Matrix::POWER_ELEMENTS);
    // Without a mask, ^ is the matrix power, allowed only for square matrices, so the result is
    // rows × rows.
    if (a.getRows() != a.getCols())
        throw Exception("Argument Error ^: This operator is under testing.");
    return MatrixExpression(a.getRows(), a.getRows(), a, x, Matrix::POWER);
}

MatrixExpression operator~(const Matrix& a) {
    Range rows;
    Range cols;
    // Both ranges are limited only by Range::MAX, so the mask spans the whole matrix.
    rows <= Range::MAX;
    cols <= Range::MAX;
    return MatrixExpression(a.getRows(), a.getCols(), a, rows, cols, Matrix::MASK);
}

}  // namespace Fovix
