/*
 * Implements Matrix storage, element access, assignment, swapping and simple queries. A plain
 * matrix owns one row-major block in `elements` while `allocated` is set. Only release() frees
 * that block, and takeStorage moves it by swapping the storage fields. Bulk copies and fills go
 * through elem_ptr, built from the virtual get_element_ptr, so the same loops work on views whose
 * stride differs from their column count. A MatrixExpression that arrives as a Matrix reference is
 * found with dynamic_cast and then either evaluated or copied directly.
 */
#include "Matrix.h"

#include "Exception.h"
#include "Range.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <typeinfo>

namespace Fovix {

namespace {

const char* const FORMAT_ERROR = "FORMAT ERROR";
const char* const NO_MEMORY_ERROR = "NO MEMORY ERROR";
const char* const NOT_ALLOCATED = "Memory not allocated";
const char* const EXPRESSION_ERROR = "EXPRESSION ERROR";
const char* const SIZE_NOT_MATCHED = "Matrix size did not matched";

// Whole count of samples in a span: (upper - lower) / step truncated towards zero.
// Spans that give no sample (zero steps, NaN) count 0; huge ones saturate.
int sampleCount(double lower, double upper, double step) {
    // For 0 to 10 in steps of 3 this gives trunc(3.33) = 3. A NaN quotient fails n > 0 and gives
    // 0, and a reversed span gives -1; checkDimensions refuses both.
    const double n = std::trunc((upper - lower) / step);
    if (!(n > 0))
        return n < 0 ? -1 : 0;
    // Converting a double beyond INT_MAX to int is undefined, so huge counts stop at INT_MAX.
    return n >= INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace

// ---- elem_ptr ----------------------------------------------------------------

Matrix::elem_ptr::elem_ptr(const Matrix& m)
    : base(nullptr), first(nullptr), stride(0), rows(m.rows), cols(m.cols) {
    // get_element_ptr is virtual, so a view supplies its viewed matrix's block and stride; it
    // throws when there is no storage.
    m.get_element_ptr(base, first, stride);
}

// ---- Construction and storage ------------------------------------------------

Matrix::Matrix() : rows(0), cols(0), size(0), elements(nullptr), allocated(false), op(MATRIX) {}

Matrix::Matrix(int rows, int cols) : Matrix() { set(rows, cols); }

Matrix::Matrix(const Matrix& m) : Matrix() { copyFrom(m); }

Matrix::Matrix(Matrix&& m) : Matrix() {
    // Only a plain matrix that owns storage gives its block away. A MatrixExpression's elements
    // belong to another matrix or do not exist yet, so it is copied instead.
    if (m.allocated && typeid(m) == typeid(Matrix))
        takeStorage(m);
    else
        copyFrom(m);
}

Matrix::~Matrix() { release(); }

void Matrix::copyFrom(const Matrix& source) {
    if (const MatrixExpression* e = dynamic_cast<const MatrixExpression*>(&source)) {
        // The expression is evaluated into a temporary, whose fresh block this matrix then takes
        // over.
        Matrix computed;
        computed = *e;
        takeStorage(computed);
        return;
    }
    // set_roughly leaves the elements uninitialised; substitute then writes every one.
    set_roughly(source.rows, source.cols);
    substitute(source);
}

void Matrix::takeStorage(Matrix& m) {
    // release frees this matrix's own block first. After the swaps, m holds the emptied fields: 0
    // x 0 with no storage.
    release();
    std::swap(rows, m.rows);
    std::swap(cols, m.cols);
    std::swap(size, m.size);
    std::swap(elements, m.elements);
    std::swap(allocated, m.allocated);
}

void Matrix::checkDimensions(int rows, int cols) const {
    if (rows <= 0)
        throw Exception(typeid(*this), FORMAT_ERROR, "Number of rows must be positive integer.");
    if (cols <= 0)
        throw Exception(typeid(*this), FORMAT_ERROR, "Number of columns must be positive integer.");
    // The product is formed in long long: 50000 x 50000 = 2.5e9 would overflow int, and here it is
    // refused instead.
    if (static_cast<long long>(rows) * cols > INT_MAX)
        throw Exception(typeid(*this), FORMAT_ERROR, "Number of elements is too large.");
}

Matrix& Matrix::set_roughly(int rows, int cols) {
    checkDimensions(rows, cols);
    // A matrix with storage keeps its block and dimensions. The new dimensions are only checked
    // for validity, never compared with the current ones.
    if (!allocated) {
        elements = new double[static_cast<std::size_t>(rows) * cols];
        this->rows = rows;
        this->cols = cols;
        size = rows * cols;
        allocated = true;
    }
    return *this;
}

Matrix& Matrix::set(int rows, int cols) {
    if (!allocated) {
        set_roughly(rows, cols);
        substitute(0.0);
    }
    return *this;
}

Matrix& Matrix::set(Range rows, double row_step, Range cols, double col_step) {
    const double row_lower = rows.lower;
    const double row_upper = rows.upper;
    const double col_lower = cols.lower;
    const double col_upper = cols.upper;
    if (allocated)
        return *this;

    // Rows 0 to 3 in steps of 1 and columns 0 to 2 in steps of 0.5 give a 3 x 4 matrix.
    set_roughly(sampleCount(row_lower, row_upper, row_step), sampleCount(col_lower, col_upper, col_step));

    double row_value = row_lower;
    // Each value is reached by adding its step once per index. With the example above, element (2,
    // 3) = (0 + 1) + (0 + 0.5 + 0.5) = 2.
    for (int i = 0; i < this->rows; ++i, row_value += row_step) {
        double* row = elements + static_cast<std::size_t>(i) * this->cols;
        double col_value = col_lower;
        for (int j = 0; j < this->cols; ++j, col_value += col_step)
            row[j] = row_value + col_value;
    }
    return *this;
}

void Matrix::release() {
    // Every field is reset, and allocated is cleared with the pointer, so a second call deletes
    // nothing.
    if (allocated)
        delete[] elements;
    rows = 0;
    cols = 0;
    size = 0;
    elements = nullptr;
    allocated = false;
}

void Matrix::destroy() { release(); }

bool Matrix::has_instance() const { return allocated; }

const Matrix* Matrix::instance_ptr() const { return allocated ? this : nullptr; }

void Matrix::get_element_ptr(double*& base, double*& first, int& stride) const {
    if (!allocated)
        throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED);
    base = elements;
    first = elements;
    // In a plain matrix the rows lie back to back, so the stride equals cols.
    stride = cols;
}

bool Matrix::check_size_equal(const Matrix& m) const { return rows == m.rows && cols == m.cols; }

bool Matrix::check_size_mul(const Matrix& m) const { return cols == m.rows; }

void Matrix::checkSameSize(const Matrix& m) const {
    if (!check_size_equal(m))
        throw Exception(typeid(*this), EXPRESSION_ERROR, SIZE_NOT_MATCHED);
}

// ---- Element access ------------------------------------------------------------

double& Matrix::operator()(int row, int col) const {
    if (!allocated)
        throw Exception(typeid(*this), "OPERAND ERROR", "This operated matrix has no instance");
    if (row < 1 || row > rows || col < 1 || col > cols)
        throw Exception(typeid(*this), "OPERAND ERROR", "Index is out of the matrix.");
    // Indices count from 1: element (2, 3) of a 3 x 4 matrix is at offset 1 * 4 + 2 = 6.
    return elements[static_cast<std::size_t>(row - 1) * cols + (col - 1)];
}

// ---- Assignment ----------------------------------------------------------------

Matrix& Matrix::operator=(double x) {
    if (!allocated)
        throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED);
    return substitute(x);
}

Matrix& Matrix::operator=(const Matrix& m) {
    // The overload is chosen by static type, so an expression passed as a Matrix is redirected
    // here. Otherwise its elements would be read as if it were plain.
    if (const MatrixExpression* e = dynamic_cast<const MatrixExpression*>(&m))
        return *this = *e;
    if (!has_instance())
        set_roughly(m.rows, m.cols);
    checkSameSize(m);
    return substitute(m);
}

Matrix& Matrix::operator=(const MatrixExpression& e) {
    // Records whether this call allocated, so that a failed evaluation can undo the allocation.
    const bool allocating = !has_instance();
    if (allocating)
        set_roughly(e.rows, e.cols);
    checkSameSize(e);
    // A RANGE or MASK with an instance is a view of elements that already exist, so they are
    // copied directly. Every other kind is evaluated into this matrix.
    if ((e.op == RANGE || e.op == MASK) && e.has_instance())
        return substitute(e);
    try {
        e.evaluate(*this);
    } catch (...) {
        // A matrix allocated for a failed computation goes back to having no storage.
        if (allocating)
            release();
        throw;
    }
    return *this;
}

Matrix& Matrix::substitute(double x) {
    // The target may be a view, so only its area is written, one row per stride step.
    const elem_ptr target(*this);
    for (int i = 0; i < target.rows; ++i)
        std::fill_n(target.row(i), target.cols, x);
    return *this;
}

Matrix& Matrix::substitute(const Matrix& m) {
    const elem_ptr target(*this);
    const elem_ptr source(m);
    // Both areas lie in one block at different starts. Copying a(2..3, :) from a(1..2, :) row by
    // row would overwrite row 2 before reading it, so a copy is made first.
    if (source.base == target.base && source.first != target.first) {
        // Overlapping areas of one matrix: read them all before writing any.
        const Matrix copy(m);
        return substitute(copy);
    }
    // When source and target start at the same element, they are the same elements and nothing is
    // copied.
    if (source.first == target.first)
        return *this;
    for (int i = 0; i < target.rows; ++i)
        std::memcpy(target.row(i), source.row(i), sizeof(double) * target.cols);
    return *this;
}

void Matrix::exchangeValues(Matrix& other) {
    // The old values are kept in a deep copy because *this = other overwrites them.
    Matrix values(*this);
    *this = other;
    other = values;
}

Matrix& Matrix::swap(Matrix& other) {
    // When both own blocks, only the pointers and dimensions change hands. The dimensions may
    // differ, and allocated stays true on both sides.
    if (allocated && other.allocated) {
        std::swap(rows, other.rows);
        std::swap(cols, other.cols);
        std::swap(size, other.size);
        std::swap(elements, other.elements);
    } else if (has_instance() && other.has_instance()) {
        // If either side is a view, the values are exchanged through copies, and operator=
        // requires equal dimensions.
        exchangeValues(other);
    } else {
        throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED);
    }
    return *this;
}

// ---- Queries -------------------------------------------------------------------

double Matrix::max() const {
    const Matrix& m = *this;
    // m(1, 1) throws OPERAND ERROR without storage, so max and min of an empty matrix fail rather
    // than return a value.
    double best = m(1, 1);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            best = std::max(best, m(i + 1, j + 1));
    return best;
}

double Matrix::min() const {
    const Matrix& m = *this;
    double best = m(1, 1);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            best = std::min(best, m(i + 1, j + 1));
    return best;
}

double Matrix::trace() const {
    if (rows != cols)
        throw Exception(typeid(Matrix), EXPRESSION_ERROR, SIZE_NOT_MATCHED);
    const Matrix& m = *this;
    double sum = 0.0;
    for (int i = 1; i <= rows; ++i)
        sum += m(i, i);
    return sum;
}

Matrix& Matrix::reshape(int rows, int cols) {
    // A view walks the viewed matrix's rows with that matrix's stride, so a new
    // shape would read other elements; an expression has none until computed.
    if (op != MATRIX)
        throw Exception(typeid(*this), FORMAT_ERROR,
                        "Views and expressions cannot be reshaped: they hold no elements of their "
                        "own. Copy into a Matrix first.");
    checkDimensions(rows, cols);
    // A 2 x 6 matrix reshapes to 3 x 4 (12 elements) but not to 4 x 4. The block is reused and
    // only rows and cols change.
    if (static_cast<long long>(rows) * cols != size)
        throw Exception(typeid(*this), FORMAT_ERROR, "Number of elements must not change when reshaped.");
    this->rows = rows;
    this->cols = cols;
    return *this;
}

// ---- Output and diagnostics ----------------------------------------------------

std::ostream& operator<<(std::ostream& os, const Matrix& m) {
    if (!m.has_instance())
        return os;
    for (int i = 0; i < m.getRows(); ++i) {
        for (int j = 0; j < m.getCols(); ++j)
            os << m(i + 1, j + 1) << '\t';
        os << std::endl;
    }
    return os;
}

void Matrix::track(int depth) const {
    // A negative depth indents nothing.
    std::cout << std::string(depth > 0 ? depth : 0, ' ') << "Matrix " << rows << "*" << cols << ":"
              << static_cast<const void*>(this) << std::endl;
}

bool Matrix::track_self(const Matrix* m, int& product_count, int& other_count, bool under_product) const {
    if (m != this)
        return false;
    // A match counts as inside a product or elsewhere, according to under_product.
    if (under_product)
        ++product_count;
    else
        ++other_count;
    return true;
}

void Matrix::track_and_calculate(Matrix&, bool, bool) const {
    throw Exception(typeid(*this), "SYSTEM EXPRESSION ERROR", "Please notify this error to developers");
}

}  // namespace Fovix
