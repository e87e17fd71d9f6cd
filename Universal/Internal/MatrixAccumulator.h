#ifndef FOVIX_MATRIX_ACCUMULATOR_H
#define FOVIX_MATRIX_ACCUMULATOR_H

#include <memory>
#include <vector>

namespace Fovix {

class Matrix;

// The engine behind expression assignment: collects the element-wise terms of an
// expression and adds them to a destination matrix or view in one pass, row block
// by row block, so that A + B - C * 2 reads each operand once and writes the
// destination once. Every element sees its terms in the order they were added,
// exactly as if each term had been a separate pass over the whole destination.
//
// Programs do not need this class; Matrix's kernels and MatrixExpression use it.
class MatrixAccumulator {
public:
    // Accumulates into `target` (which must have storage). A `fresh` target is
    // taken as all zeros: its old values are never read, so it must not be
    // among the operands.
    MatrixAccumulator(Matrix& target, bool fresh);
    ~MatrixAccumulator();
    MatrixAccumulator(const MatrixAccumulator&) = delete;
    MatrixAccumulator& operator=(const MatrixAccumulator&) = delete;

    // Element-wise terms; operands need storage and the target's dimensions.
    void add(double x, bool sign);                                  // +- x
    void add(const Matrix& a, bool sign);                           // +- a
    void mul(const Matrix& a, double x, bool sign);                 // +- x * a
    void div(const Matrix& a, double x, bool sign);                 // +- a / x
    void mulElements(const Matrix& a, const Matrix& b, bool sign);  // +- a * b
    void powElements(const Matrix& a, double p, bool sign);         // +- a ^ p

    // Keeps a temporary operand alive as long as the accumulator.
    const Matrix& keep(std::unique_ptr<Matrix> temporary);

    // Applies the pending terms and returns the target holding every term so far,
    // for operations that need the whole target at once (the matrix product).
    Matrix& target();
    // Applies the pending terms; a fresh target that received nothing becomes zeros.
    void finish();

    // One pending element-wise term added to every destination element d:
    //   LINEAR    d + x * a     (a number x alone is x * 1, a matrix +-a is (+-1) * a)
    //   DIVIDED   d + a / x
    //   PRODUCT   d + (s * a) * b
    //   POWER     d + s * a^x
    // The sign s is +1 or -1, and x carries the sign where the term has no s.
    struct Term {
        enum Kind { LINEAR, DIVIDED, PRODUCT, POWER };
        Kind kind;
        double x;
        double s;
        const double* a;  // element (1, 1) of the first operand
        int a_stride;
        const double* b;  // element (1, 1) of the second operand, or null
        int b_stride;
        bool broadcast;  // `a` is one row of ones used for every row
    };

private:
    // Terms wait in a fixed buffer; a full buffer is applied before the next term.
    static constexpr int MAX_PENDING = 16;

    const double* readable(const Matrix& a, int& stride);
    void push(const Term& term);
    bool contiguous() const;
    void flush();

    Matrix& target_;
    bool fresh_;
    double* first_;
    int stride_;
    Term pending_[MAX_PENDING];
    int pending_count_;
    std::vector<std::unique_ptr<Matrix>> temporaries_;
};

}  // namespace Fovix

#endif
