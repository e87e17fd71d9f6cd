#ifndef FOVIX_MATRIX_EXPRESSION_H
#define FOVIX_MATRIX_EXPRESSION_H

#include "Matrix.h"
#include "Range.h"

namespace Fovix {

class Wave;
class MatrixAccumulator;

// A Matrix that owns no storage: either a view or an expression node.
//
// A view (kind RANGE, or MASK for ~A) is a rectangular window onto another
// matrix or view; reading or writing it reads or writes the viewed elements:
//
//   Range r, c;
//   A(2 <= r <= 3, 2 <= c <= 4) = 7.0;   // six elements of A become 7
//   A(r <= 2, 1)                         // rows 1-2 of column 1
//
// An expression node (PLUS, MULTIPLY, ...) is built by the operators below and
// computed only when it is assigned to a matrix or a view; the destination is
// cleared and every term accumulated into it, so sums and scalings need no
// temporary matrix. Views and expressions refer to their operands: build them
// and assign them within one statement.
class MatrixExpression : public Matrix {
public:
    // The kind characters of the historical trace table; track() prints one
    // character per kind from a table that covers every kind.
    static const char* const OPERAND_SYMBOL;

    // An empty object of kind MATRIX.
    MatrixExpression();
    // A view (RANGE or MASK) of m, rows x cols, by copies of the two ranges.
    MatrixExpression(int rows, int cols, const Matrix& m, Range& row_range, Range& col_range,
                     Matrix::OPERAND kind);
    // A two-matrix node: PLUS, MINUS, MULTIPLY, DIVIDE or MULTIPLY_ELEMENTS.
    MatrixExpression(int rows, int cols, const Matrix& a, const Matrix& b, Matrix::OPERAND kind);
    // A matrix-and-number node: PLUS_SCALAR, MINUS_SCALAR, MULTIPLY_SCALAR,
    // DIVIDE_SCALAR, POWER or POWER_ELEMENTS.
    MatrixExpression(int rows, int cols, const Matrix& a, double x, Matrix::OPERAND kind);
    // A WAVE node (which has no computation rule and adds nothing).
    MatrixExpression(int rows, int cols, Wave& w1, Wave& w2, Matrix::OPERAND kind);
    // Any other kind throws "EXPRESSION ERROR" "Operad format was failed.".

    // A member-wise copy: the copy refers to the same operands.
    MatrixExpression(const MatrixExpression& e);
    ~MatrixExpression() override;

    // Views and masks answer for the matrix they view; other kinds have no storage.
    bool has_instance() const override;
    const Matrix* instance_ptr() const override;
    // For views: the viewed storage, moved to the view's first element.
    // Other kinds throw "MEMORY ERROR" "No instance.".
    void get_element_ptr(double*& base, double*& first, int& stride) const override;

    // Element (row, col) of a RANGE view. A MASK view, and a view without storage
    // behind it, throw "NO MEMORY ERROR"; other kinds "MEMORY ERROR".
    double& operator()(int row, int col) const override;
    // Views of this view; positions add up.
    MatrixExpression operator()(int row, Range cols) override;
    MatrixExpression operator()(Range rows, int col) override;
    MatrixExpression operator()(Range rows, Range cols) override;

    // Assignment into a view: dimensions must be equal, then the view must have
    // storage behind it.
    MatrixExpression& operator=(double x) override;
    MatrixExpression& operator=(const Matrix& m) override;
    MatrixExpression& operator=(const MatrixExpression& e) override;
    // Exchanges the values of two areas of equal dimensions.
    MatrixExpression& swap(Matrix& other) override;

    // A view or expression cannot be slid or transposed in place:
    // both throw "NO MEMORY ERROR".
    MatrixExpression& slide(int dr, int dc) override;
    MatrixExpression& transpose() override;

    // Compute this expression into a plain matrix or into a view of the right
    // dimensions. When the destination's matrix occurs among the operands, the
    // result is built aside and the old values are read throughout.
    void evaluate(Matrix& d) const;
    void evaluate(MatrixExpression& d) const;

    // Writes "Matrix op<kind>:<address>" and then the operands, one level deeper.
    void track(int depth) const override;
    bool track_self(const Matrix* m, int& product_count, int& other_count, bool under_product) const override;
    // Adds (sign true) or subtracts this expression's values to d's elements.
    void track_and_calculate(Matrix& d, bool sign, bool flag) const override;

private:
    const Matrix* lhs;
    const Matrix* rhs;
    Wave* waves[2];
    Range row_range;
    Range col_range;
    double scalar;

    bool isView() const { return op == RANGE || op == MASK; }
    int firstRow() const;
    int firstColumn() const;
    void checkViewAssignable(const Matrix& source) const;
    void accumulate(MatrixAccumulator& acc, bool sign) const;
    static void accumulateOperand(const Matrix& operand, MatrixAccumulator& acc, bool sign);
};

// ---- Operators: each builds an expression node and computes nothing ------------
// The number always stands on the right. Size mismatches throw an Exception whose
// message is "Argument Error <op>: Matrix size was unmatched.".

MatrixExpression operator+(const Matrix& a, const Matrix& b);
MatrixExpression operator-(const Matrix& a, const Matrix& b);
// The matrix product; with a ~ operand the element-wise product.
MatrixExpression operator*(const Matrix& a, const Matrix& b);
MatrixExpression operator+(const Matrix& a, double x);
MatrixExpression operator-(const Matrix& a, double x);
MatrixExpression operator*(const Matrix& a, double x);
MatrixExpression operator/(const Matrix& a, double x);
// The matrix power of a square matrix (x a whole number >= 0); with a ~ operand
// the element-wise power. Note that ^ binds more loosely than + and *.
MatrixExpression operator^(const Matrix& a, double x);
// Marks a for element-wise treatment by * and ^; anywhere else it stands for a.
MatrixExpression operator~(const Matrix& a);

}  // namespace Fovix

#endif
