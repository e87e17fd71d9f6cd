/*
 * Implements the in-place arithmetic of Matrix. The element-wise kernels each build a
 * MatrixAccumulator over the target, run one step on it and call finish(). The matrix product
 * hands the work to BLAS dgemm, which adds or subtracts a*b into the target. Before that call, any
 * operand that shares the target's storage is copied aside. The integer matrix power multiplies
 * through a temporary and then adds or subtracts the result into the target.
 */
#include "Matrix.h"

#include "Exception.h"
#include "Internal/MatrixAccumulator.h"

#include <cblas.h>

#include <cmath>
#include <memory>
#include <typeinfo>

namespace Fovix {

Matrix& Matrix::add(double x, bool sign) {
    MatrixAccumulator acc(*this, false);
    acc.add(x, sign);
    acc.finish();
    return *this;
}

Matrix& Matrix::add(const Matrix& a, bool sign) {
    MatrixAccumulator acc(*this, false);
    acc.add(a, sign);
    acc.finish();
    return *this;
}

Matrix& Matrix::mul(const Matrix& a, double x, bool sign) {
    MatrixAccumulator acc(*this, false);
    acc.mul(a, x, sign);
    acc.finish();
    return *this;
}

Matrix& Matrix::div(const Matrix& a, double x, bool sign) {
    MatrixAccumulator acc(*this, false);
    acc.div(a, x, sign);
    acc.finish();
    return *this;
}

Matrix& Matrix::mul_mask(const Matrix& a, const Matrix& b, bool sign) {
    MatrixAccumulator acc(*this, false);
    acc.mulElements(a, b, sign);
    acc.finish();
    return *this;
}

Matrix& Matrix::pow_mask(const Matrix& a, double p, bool sign) {
    MatrixAccumulator acc(*this, false);
    acc.powElements(a, p, sign);
    acc.finish();
    return *this;
}

namespace {

// The elements of an operand of the product, copied aside when they lie in the
// target's own storage (the product must not read what it writes).
const double* productOperand(const Matrix& operand, const double* target_base, std::unique_ptr<Matrix>& copy,
                             int& stride) {
    // get_element_ptr reports the storage base, the operand's first element and its row stride.
    // Comparing bases rather than first elements also catches an operand that is another area of
    // the target's own storage.
    double* base = nullptr;
    double* first = nullptr;
    operand.get_element_ptr(base, first, stride);
    if (base == target_base) {
        // The copy is owned by the caller's unique_ptr, so the returned pointer stays valid until
        // dgemm has run.
        copy.reset(new Matrix(operand));
        copy->get_element_ptr(base, first, stride);
    }
    return first;
}

}  // namespace

Matrix& Matrix::mul(const Matrix& a, const Matrix& b, bool sign) {
    // For example, a 2×3 times a 3×4 needs a 2×4 target. Any other target shape throws before
    // anything is written.
    if (!a.check_size_mul(b) || rows != a.rows || cols != b.cols)
        throw Exception(typeid(*this), "EXPRESSION ERROR", "Matrix size did not matched");
    const elem_ptr target(*this);
    std::unique_ptr<Matrix> a_copy;
    std::unique_ptr<Matrix> b_copy;
    int a_stride = 0;
    int b_stride = 0;
    const double* a_first = productOperand(a, target.base, a_copy, a_stride);
    // alpha is +1 or -1 from sign, and beta is 1, so the target's previous contents are kept and
    // the product is accumulated onto them.
    const double* b_first = productOperand(b, target.base, b_copy, b_stride);
    // target += alpha * a * b, all three row-major with their row strides.
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, cols, a.cols, sign ? 1.0 : -1.0, a_first,
                a_stride, b_first, b_stride, 1.0, target.first, target.stride);
    return *this;
}

Matrix& Matrix::pow(const Matrix& a, double p, bool sign) {
    // p must be a finite, non-negative whole number. NaN fails p >= 0, and 2.5 fails the floor
    // test.
    if (!(p >= 0) || !std::isfinite(p) || p != std::floor(p))
        throw Exception(typeid(*this), "EXPRESSION ERROR", "Matrix must powered by int.");
    // p == 0 yields the identity, which exists only for a square a. The target must have a's size
    // in every case.
    if ((p == 0 && a.rows != a.cols) || !check_size_equal(a))
        throw Exception(typeid(*this), "EXPRESSION ERROR", "Matrix size did not matched");

    if (p >= 2 && !a.check_size_mul(a))
        throw Exception("Argument Error *: Matrix size was unmatched.");

    Matrix power(a);
    // Indices are 1-based here: the diagonal runs from (1, 1) to (rows, rows).
    if (p == 0) {
        power = 0.0;
        for (int i = 1; i <= power.rows; ++i)
            power(i, i) = 1.0;
    }
    // The loop multiplies p - 1 times. For p = 3, k takes the values 1 and 2, giving a·a·a; for p
    // = 1 the loop does not run and power stays a.
    for (double k = 1; k < p; ++k) {
        Matrix next(a.rows, a.cols);
        // Each product goes into a fresh matrix because mul accumulates into its target. Swapping
        // then makes it the next factor.
        next.mul(power, a, true);
        power.swap(next);
    }
    // The sign decides whether a^p is added to or subtracted from the target.
    return add(power, sign);
}

}  // namespace Fovix
