#ifndef FOVIX_MATRIX_H
#define FOVIX_MATRIX_H

#include <iosfwd>

namespace Fovix {

class Range;
class MatrixExpression;

// A two-dimensional array of doubles: rows x columns, stored row-major in one
// block, indices counted from 1 (row first).
//
//   Matrix a(3, 4);             // 3 x 4, all zeros
//   a(2, 3) = 1.5;              // element access
//   Range r, c;
//   a(1 <= r <= 2, c <= 2) = 7; // a view of rows 1-2, columns 1-2 (see MatrixExpression)
//   Matrix b = a * 2.0 + 1.0;   // arithmetic is lazy and computed on assignment
//
// A matrix either owns its storage or has none. Storage is allocated once: later
// assignments keep the dimensions (and must match them) except through swap,
// reshape, release and the rearranging operations (slide, transpose, rot90, catRow),
// which hand the matrix a freshly built storage.
//
// The class is polymorphic: its subclass MatrixExpression stands for a view into
// another matrix or for a not-yet-computed expression. Generic operations reach
// elements only through get_element_ptr and the row stride, so they work on views
// as well as on plain matrices.
class Matrix {
public:
    // What kind of object a Matrix is. Every plain matrix is MATRIX; the other
    // kinds are MatrixExpression views and expression nodes.
    enum OPERAND {
        NONE = 0,
        MATRIX = 1,
        RANGE = 2,
        PLUS = 3,
        MINUS = 4,
        MULTIPLY = 5,
        DIVIDE = 6,
        PLUS_SCALAR = 7,
        MINUS_SCALAR = 8,
        MULTIPLY_SCALAR = 9,
        DIVIDE_SCALAR = 10,
        MULTIPLY_ELEMENTS = 11,
        POWER = 12,
        POWER_ELEMENTS = 13,
        WAVE = 14,
        MASK = 15
    };

    // A cursor over the elements of a matrix or a view: row i (counted from 0)
    // starts at first + i * stride and holds `cols` consecutive elements.
    class elem_ptr {
    public:
        explicit elem_ptr(const Matrix& m);

        double* row(int i) const { return first + static_cast<long>(i) * stride; }

        double* base;   // start of the storage
        double* first;  // element (1, 1)
        int stride;     // distance between the starts of two rows
        int rows;
        int cols;
    };

    // ---- Construction and storage ----------------------------------------------

    // No storage, 0 x 0.
    Matrix();
    // rows x cols zeros. Throws "FORMAT ERROR" for a non-positive dimension.
    Matrix(int rows, int cols);
    // A deep copy that owns its storage; a view is copied, an expression computed.
    Matrix(const Matrix& m);
    // Takes over the storage of a plain matrix; views and expressions are copied.
    Matrix(Matrix&& m);
    virtual ~Matrix();

    // Allocates rows x cols uninitialised elements unless the matrix already has
    // storage. The dimensions are checked in any case.
    Matrix& set_roughly(int rows, int cols);
    // Allocates rows x cols zeros; does nothing at all when there is storage already.
    Matrix& set(int rows, int cols);
    // Element (i, j) = (row lower + (i - 1) * row_step) + (col lower + (j - 1) * col_step),
    // with (upper - lower) / step rows and columns. Both ranges need two numeric
    // ends (an absent end is thrown as its Range::_MINMAX kind). Does nothing when
    // there is storage already.
    Matrix& set(Range rows, double row_step, Range cols, double col_step);
    // Free the storage; the matrix becomes 0 x 0.
    void release();
    void destroy();

    // True when elements can be reached: a plain matrix that owns storage, or a
    // view whose matrix does.
    virtual bool has_instance() const;
    // The plain matrix that finally holds the elements, or null.
    virtual const Matrix* instance_ptr() const;
    // The storage start, element (1, 1) and the row stride.
    // Throws "NO MEMORY ERROR" without storage.
    virtual void get_element_ptr(double*& base, double*& first, int& stride) const;

    int getRows() const { return rows; }
    int getCols() const { return cols; }
    bool check_size_equal(const Matrix& m) const;
    // True when this * m is defined: cols equals m's rows.
    bool check_size_mul(const Matrix& m) const;

    // ---- Element access and views ---------------------------------------------

    // Element (row, col), counted from 1. Throws "OPERAND ERROR" without storage
    // or when the index lies outside the matrix.
    virtual double& operator()(int row, int col) const;
    // Views onto a rectangle of this matrix (see MatrixExpression). A range end
    // beyond the matrix is clamped to it, an absent end means the whole extent.
    virtual MatrixExpression operator()(int row, Range cols);
    virtual MatrixExpression operator()(Range rows, int col);
    virtual MatrixExpression operator()(Range rows, Range cols);

    // ---- Assignment -----------------------------------------------------------

    // Fills every element with x.
    virtual Matrix& operator=(double x);
    // Copies m; allocates m's dimensions when the matrix has no storage, otherwise
    // the dimensions must be equal ("EXPRESSION ERROR").
    virtual Matrix& operator=(const Matrix& m);
    // Copies a view or computes an expression into this matrix, allocating it
    // when it has no storage. "A = A * A" and "A = B - A" read the old A throughout.
    virtual Matrix& operator=(const MatrixExpression& e);
    // Write x, or m's elements, into every element without comparing dimensions.
    virtual Matrix& substitute(double x);
    virtual Matrix& substitute(const Matrix& m);
    // Exchanges storage and dimensions with another plain matrix (constant time);
    // with a view, exchanges the values (the dimensions must be equal).
    virtual Matrix& swap(Matrix& other);

    // ---- Accumulation kernels -------------------------------------------------
    // Each adds (sign true) or subtracts (sign false) a term to every element of
    // this matrix or view; the operands' dimensions must fit ("EXPRESSION ERROR").

    Matrix& add(double x, bool sign);                               // +- x
    Matrix& add(const Matrix& a, bool sign);                        // +- a(i, j)
    Matrix& mul(const Matrix& a, double x, bool sign);              // +- x * a(i, j)
    Matrix& div(const Matrix& a, double x, bool sign);              // +- a(i, j) / x
    Matrix& mul(const Matrix& a, const Matrix& b, bool sign);       // +- (a b)(i, j)
    Matrix& mul_mask(const Matrix& a, const Matrix& b, bool sign);  // +- a(i, j) * b(i, j)
    Matrix& pow_mask(const Matrix& a, double p, bool sign);         // +- a(i, j) ^ p
    // +- (a^p)(i, j) for a whole p >= 0 (a^0 is the identity); otherwise throws
    // "EXPRESSION ERROR" "Matrix must powered by int.".
    Matrix& pow(const Matrix& a, double p, bool sign);

    // ---- Rearrangements (the matrix takes the result's dimensions) -------------

    // Circular shift by dr rows down and dc columns right; negative amounts shift
    // up or left.
    virtual Matrix& slide(int dr, int dc);
    virtual Matrix& transpose();
    // n quarter turns counter-clockwise; negative n turns clockwise.
    virtual Matrix& rot90(int n);
    // Reads the same row-major elements with another shape of the same element
    // count; any other shape throws "FORMAT ERROR", and so do views and
    // expressions, which hold no elements of their own: copy them first.
    //
    //   Matrix(a(r <= 2, c <= 3)).reshape(3, 2);
    virtual Matrix& reshape(int rows, int cols);
    // Appends the rows of m below this matrix; both need storage and equal columns.
    virtual Matrix& catRow(Matrix& m);

    // ---- Element-wise functions -----------------------------------------------

    // Replace every element x by f(x), or by f(x, y); on a view only its area.
    Matrix& each(double (*f)(double));
    Matrix& each(double (*f)(double, double), double y);

    // ---- Queries --------------------------------------------------------------

    virtual double max() const;
    virtual double min() const;
    // The sum of the diagonal of a square matrix.
    virtual double trace() const;

    // ---- Grids from ranges (whole numbers from int_floor() to int_ceil()) -------

    // One row per whole number of r, each row filled with it, n columns.
    static Matrix mesh(Range r, int n);
    // n rows, each holding the whole numbers of r in turn.
    static Matrix mesh(int n, Range r);
    // X(i, j) = i-th whole number of rows, Y(i, j) = j-th whole number of cols.
    static void mesh(Range rows, Matrix& X, Range cols, Matrix& Y);

    // ---- Diagnostics and expression machinery ----------------------------------

    // Writes "Matrix <rows>*<cols>:<address>" indented by `depth` spaces to stdout.
    virtual void track(int depth) const;
    // True when m is this matrix (or, for an expression, occurs among its operands).
    virtual bool track_self(const Matrix* m, int& product_count, int& other_count, bool under_product) const;
    // Accumulates an expression into d; a plain matrix is never computed, it is
    // added, so here this throws "SYSTEM EXPRESSION ERROR".
    virtual void track_and_calculate(Matrix& d, bool sign, bool flag) const;

protected:
    int rows;
    int cols;
    int size;
    double* elements;
    bool allocated;
    OPERAND op;

private:
    friend class MatrixExpression;
    friend MatrixExpression operator*(const Matrix& a, const Matrix& b);
    friend MatrixExpression operator^(const Matrix& a, double x);

    void checkDimensions(int rows, int cols) const;
    void checkSameSize(const Matrix& m) const;
    void takeStorage(Matrix& m);
    void exchangeValues(Matrix& other);
    void copyFrom(const Matrix& source);
};

// Writes the elements row by row, each followed by a tab, each row ended by an
// end-of-line. A matrix without storage writes nothing.
std::ostream& operator<<(std::ostream& os, const Matrix& m);

}  // namespace Fovix

// Views, expressions and the arithmetic operators belong to every use of Matrix.
#include "MatrixExpression.h"

#endif
