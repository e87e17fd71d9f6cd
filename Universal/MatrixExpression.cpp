/*
 * Implements views and lazily computed expression nodes over Matrix. A view reads and writes the
 * storage of the matrix it views, moved to its first row and column. An expression node is
 * computed only when evaluate() or track_and_calculate() hands it a MatrixAccumulator bound to the
 * destination; accumulate() then walks the tree and pushes one term per operand. Operands without
 * storage are computed into temporaries wherever a term needs readable elements. Before writing,
 * evaluate() asks track_self() whether the destination's storage is among the operands, and if so
 * builds the result aside.
 */
#include "MatrixExpression.h"

#include "Exception.h"
#include "Internal/MatrixAccumulator.h"

#include <iostream>
#include <memory>
#include <string>
#include <typeinfo>

namespace Fovix {

// Not read in this file: kindSymbol() takes its characters from KIND_SYMBOLS.
const char* const MatrixExpression::OPERAND_SYMBOL = "NS+-*/+-*/";

namespace {

const char* const NO_MEMORY_ERROR = "NO MEMORY ERROR";
const char* const NOT_ALLOCATED = "Memory not allocated";

// The trace character of every kind, indexed by its code: N none, M matrix,
// R range view, + - * / for two matrices and again for a matrix and a number,
// . element-wise product, ^ power, : element-wise power, W wave, ~ mask.
const char KIND_SYMBOLS[] = "NMR+-*/+-*/.^:W~";

char kindSymbol(Matrix::OPERAND kind) {
    const int code = static_cast<int>(kind);
    // sizeof counts the terminating null, hence the - 1: the table has 16 characters, so code 15
    // gives '~' and code 16 or any negative code gives '?'.
    return code >= 0 && code < static_cast<int>(sizeof(KIND_SYMBOLS)) - 1 ? KIND_SYMBOLS[code] : '?';
}

bool acceptsTwoMatrices(Matrix::OPERAND kind) {
    return kind == Matrix::PLUS || kind == Matrix::MINUS || kind == Matrix::MULTIPLY || kind == Matrix::DIVIDE ||
           kind == Matrix::MULTIPLY_ELEMENTS;
}

bool acceptsMatrixAndNumber(Matrix::OPERAND kind) {
    return kind == Matrix::PLUS_SCALAR || kind == Matrix::MINUS_SCALAR || kind == Matrix::MULTIPLY_SCALAR ||
           kind == Matrix::DIVIDE_SCALAR || kind == Matrix::POWER || kind == Matrix::POWER_ELEMENTS;
}

// Reached from each constructor when the kind does not match the constructor's operands.
void refuseKind() { throw Exception(typeid(MatrixExpression), "EXPRESSION ERROR", "Operad format was failed."); }

// The view of `viewed` selected by two ranges, clamped to its extent.
MatrixExpression makeView(const Matrix& viewed, Range& rows, Range& cols) {
    // Positions are 1-based and inclusive: for 2 <= r <= 3, first_row is 2 and last_row is 3, so
    // the view gets 3 - 2 + 1 = 2 rows.
    const int first_row = rows.int_floor(1);
    const int last_row = rows.int_ceil(viewed.getRows());
    const int first_col = cols.int_floor(1);
    const int last_col = cols.int_ceil(viewed.getCols());
    // An empty selection is refused here, so no view of zero rows or columns is ever built.
    if (last_row < first_row)
        throw Exception(typeid(viewed), "FORMAT ERROR", "View selects no row of the matrix.");
    if (last_col < first_col)
        throw Exception(typeid(viewed), "FORMAT ERROR", "View selects no column of the matrix.");
    return MatrixExpression(last_row - first_row + 1, last_col - first_col + 1, viewed, rows, cols, Matrix::RANGE);
}

Range single(int index) {
    Range r;
    // The chained comparisons set both ends of r to index, so a single row or column becomes a
    // one-wide range.
    index <= r <= index;
    return r;
}

}  // namespace

// ---- Construction --------------------------------------------------------------

MatrixExpression::MatrixExpression() : lhs(nullptr), rhs(nullptr), waves{nullptr, nullptr}, scalar(0.0) {}

MatrixExpression::MatrixExpression(int rows, int cols, const Matrix& m, Range& row_range, Range& col_range,
                                   Matrix::OPERAND kind)
    : lhs(&m), rhs(nullptr), waves{nullptr, nullptr}, row_range(row_range), col_range(col_range), scalar(0.0) {
    // Only views come through this constructor; rows, cols and op are Matrix members and are set
    // only after the kind is accepted.
    if (kind != RANGE && kind != MASK)
        refuseKind();
    this->rows = rows;
    this->cols = cols;
    op = kind;
}

MatrixExpression::MatrixExpression(int rows, int cols, const Matrix& a, const Matrix& b, Matrix::OPERAND kind)
    : lhs(&a), rhs(&b), waves{nullptr, nullptr}, scalar(0.0) {
    if (!acceptsTwoMatrices(kind))
        refuseKind();
    this->rows = rows;
    this->cols = cols;
    op = kind;
}

MatrixExpression::MatrixExpression(int rows, int cols, const Matrix& a, double x, Matrix::OPERAND kind)
    : lhs(&a), rhs(nullptr), waves{nullptr, nullptr}, scalar(x) {
    if (!acceptsMatrixAndNumber(kind))
        refuseKind();
    this->rows = rows;
    this->cols = cols;
    op = kind;
}

MatrixExpression::MatrixExpression(int rows, int cols, Wave& w1, Wave& w2, Matrix::OPERAND kind)
    : lhs(nullptr), rhs(nullptr), waves{&w1, &w2}, scalar(0.0) {
    if (kind != WAVE)
        refuseKind();
    this->rows = rows;
    this->cols = cols;
    op = kind;
}

// Matrix is default-constructed rather than copied; only the shape and kind are taken over, and
// the copy points at the same operands and waves.
MatrixExpression::MatrixExpression(const MatrixExpression& e)
    : Matrix(), lhs(e.lhs), rhs(e.rhs), waves{e.waves[0], e.waves[1]}, row_range(e.row_range),
      col_range(e.col_range), scalar(e.scalar) {
    rows = e.rows;
    cols = e.cols;
    op = e.op;
}

MatrixExpression::~MatrixExpression() = default;

// ---- Storage behind views --------------------------------------------------------

int MatrixExpression::firstRow() const { return row_range.int_floor(1); }

int MatrixExpression::firstColumn() const { return col_range.int_floor(1); }

// A view has storage only if the matrix it views has storage, checked down through any chain of
// views.
bool MatrixExpression::has_instance() const { return isView() && lhs->has_instance(); }

const Matrix* MatrixExpression::instance_ptr() const { return isView() ? lhs->instance_ptr() : nullptr; }

void MatrixExpression::get_element_ptr(double*& base, double*& first, int& stride) const {
    if (!isView())
        throw Exception(typeid(*this), "MEMORY ERROR", "No instance.");
    lhs->get_element_ptr(base, first, stride);
    // The viewed matrix has already applied its own offset, so nested offsets add up. With
    // firstRow 2, firstColumn 3 and stride 10, first moves 1 * 10 + 2 = 12 elements.
    first += static_cast<long>(firstRow() - 1) * stride + (firstColumn() - 1);
}

double& MatrixExpression::operator()(int row, int col) const {
    if (op == RANGE && has_instance()) {
        // Indices are 1-based and checked against the view's own extent, not the extent of the
        // viewed matrix.
        if (row < 1 || row > rows || col < 1 || col > cols)
            throw Exception(typeid(*this), "OPERAND ERROR", "Index is out of the matrix.");
        double* base = nullptr;
        double* first = nullptr;
        int stride = 0;
        get_element_ptr(base, first, stride);
        return first[static_cast<long>(row - 1) * stride + (col - 1)];
    }
    // MASK views and views without storage end here; non-view nodes fall through to the next
    // throw.
    if (isView())
        throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED);
    throw Exception(typeid(*this), "MEMORY ERROR", "No instance.");
}

// ---- Views -----------------------------------------------------------------------

MatrixExpression Matrix::operator()(int row, Range cols) {
    Range rows = single(row);
    return makeView(*this, rows, cols);
}

MatrixExpression Matrix::operator()(Range rows, int col) {
    Range cols = single(col);
    return makeView(*this, rows, cols);
}

MatrixExpression Matrix::operator()(Range rows, Range cols) { return makeView(*this, rows, cols); }

// makeView clamps against this view's rows and columns, and get_element_ptr later adds this view's
// offset.
MatrixExpression MatrixExpression::operator()(int row, Range cols) {
    Range rows = single(row);
    return makeView(*this, rows, cols);
}

MatrixExpression MatrixExpression::operator()(Range rows, int col) {
    Range cols = single(col);
    return makeView(*this, rows, cols);
}

MatrixExpression MatrixExpression::operator()(Range rows, Range cols) { return makeView(*this, rows, cols); }

// ---- Assignment into views ---------------------------------------------------------

void MatrixExpression::checkViewAssignable(const Matrix& source) const {
    // The size check comes first, so a size mismatch is reported even when the view has no
    // storage.
    checkSameSize(source);
    if (!has_instance())
        throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED);
}

MatrixExpression& MatrixExpression::operator=(double x) {
    if (!has_instance())
        throw Exception(typeid(*this));
    substitute(x);
    return *this;
}

MatrixExpression& MatrixExpression::operator=(const Matrix& m) {
    // Any MatrixExpression passed as a plain Matrix is routed to the expression overload, which
    // can evaluate it.
    if (const MatrixExpression* e = dynamic_cast<const MatrixExpression*>(&m))
        return *this = *e;
    checkViewAssignable(m);
    substitute(m);
    return *this;
}

MatrixExpression& MatrixExpression::operator=(const MatrixExpression& e) {
    checkViewAssignable(e);
    // A source view with storage is copied element by element; any other node is computed straight
    // into this view.
    if (e.isView() && e.has_instance())
        substitute(e);
    else
        e.evaluate(*this);
    return *this;
}

MatrixExpression& MatrixExpression::swap(Matrix& other) {
    if (!has_instance() || !other.has_instance())
        throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED);
    exchangeValues(other);
    return *this;
}

MatrixExpression& MatrixExpression::slide(int, int) {
    throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED);
}

MatrixExpression& MatrixExpression::transpose() { throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED); }

// ---- Computation -------------------------------------------------------------------

void MatrixExpression::evaluate(Matrix& d) const {
    // A view passed as Matrix& is redirected, so it is written through its viewed storage instead
    // of being treated as a plain matrix.
    if (MatrixExpression* view = dynamic_cast<MatrixExpression*>(&d)) {
        evaluate(*view);
        return;
    }
    d.checkSameSize(*this);
    int product_count = 0;
    int other_count = 0;
    // The two counts are filled but not read; only the yes-or-no answer decides whether the result
    // is built aside.
    if (d.has_instance() && track_self(&d, product_count, other_count, false)) {
        // The destination is an operand: build the result aside, then hand it over.
        Matrix result;
        result.set_roughly(rows, cols);
        MatrixAccumulator acc(result, true);
        accumulateOperand(*this, acc, true);
        acc.finish();
        // Swapping hands result's values to d; d's old values end up in result, which goes out of
        // scope at return.
        d.swap(result);
        return;
    }
    MatrixAccumulator acc(d, true);
    accumulateOperand(*this, acc, true);
    acc.finish();
}

void MatrixExpression::evaluate(MatrixExpression& d) const {
    d.checkSameSize(*this);
    const Matrix* storage = d.instance_ptr();
    if (!storage)
        throw Exception(typeid(d), NO_MEMORY_ERROR, NOT_ALLOCATED);
    int product_count = 0;
    int other_count = 0;
    // The check uses the viewed matrix, because the view itself may overlap operands that are
    // other areas of the same storage.
    if (track_self(storage, product_count, other_count, false)) {
        // The viewed matrix is an operand: compute aside, then copy into the view.
        Matrix result;
        result.set_roughly(rows, cols);
        MatrixAccumulator acc(result, true);
        accumulateOperand(*this, acc, true);
        acc.finish();
        // A view cannot take over storage, so the result is copied into it.
        d.substitute(result);
        return;
    }
    MatrixAccumulator acc(d, true);
    accumulateOperand(*this, acc, true);
    acc.finish();
}

void MatrixExpression::track_and_calculate(Matrix& d, bool sign, bool) const {
    // fresh false: the terms are added onto d's existing values rather than replacing them.
    MatrixAccumulator acc(d, false);
    accumulateOperand(*this, acc, sign);
    acc.finish();
}

void MatrixExpression::accumulateOperand(const Matrix& operand, MatrixAccumulator& acc, bool sign) {
    // An operand with storage becomes one linear term; a node without storage is expanded
    // recursively, and a plain MATRIX node without storage is an internal error.
    if (operand.has_instance()) {
        acc.add(operand, sign);
        return;
    }
    const MatrixExpression* e = dynamic_cast<const MatrixExpression*>(&operand);
    if (!e || e->op == MATRIX)
        throw Exception(typeid(operand), "SYSTEM EXPRESSION ERROR", "Please notify this error to developers");
    e->accumulate(acc, sign);
}

namespace {

// An operand whose elements can be read: the operand itself when it has storage
// behind it, otherwise a temporary holding its computed values.
const Matrix& materialise(const Matrix& operand, std::unique_ptr<Matrix>& holder,
                          void (*compute)(const Matrix&, MatrixAccumulator&, bool)) {
    if (operand.has_instance())
        return operand;
    // Sized like the operand and filled through a fresh accumulator, so the holder holds exactly
    // the operand's values.
    holder.reset(new Matrix());
    holder->set_roughly(operand.getRows(), operand.getCols());
    MatrixAccumulator acc(*holder, true);
    compute(operand, acc, true);
    acc.finish();
    return *holder;
}

}  // namespace

void MatrixExpression::accumulate(MatrixAccumulator& acc, bool sign) const {
    std::unique_ptr<Matrix> a_holder;
    std::unique_ptr<Matrix> b_holder;
    switch (op) {
    case RANGE: throw Exception(typeid(*this), NO_MEMORY_ERROR, NOT_ALLOCATED);
    case MASK:
        // A mask over an expression stands for that expression.
        accumulateOperand(*lhs, acc, sign);
        break;
    case PLUS:
        accumulateOperand(*lhs, acc, sign);
        accumulateOperand(*rhs, acc, sign);
        break;
    case MINUS:
        accumulateOperand(*lhs, acc, sign);
        // Signs compose: with sign true, a - (b - c) pushes +a, -b and +c.
        accumulateOperand(*rhs, acc, !sign);
        break;
    case MULTIPLY: {
        const Matrix& a = materialise(*lhs, a_holder, accumulateOperand);
        const Matrix& b = materialise(*rhs, b_holder, accumulateOperand);
        // target() first applies the pending terms and clears a fresh destination, so the product
        // is added onto the sum built so far. The early return skips keep(), because mul has
        // already read the holders before they are destroyed.
        acc.target().mul(a, b, sign);
        return;
    }
    case PLUS_SCALAR:
        accumulateOperand(*lhs, acc, sign);
        acc.add(scalar, sign);
        break;
    case MINUS_SCALAR:
        accumulateOperand(*lhs, acc, sign);
        acc.add(scalar, !sign);
        break;
    case MULTIPLY_SCALAR: {
        // Scaling and division terms read elements directly, so an operand that is an expression
        // is computed first.
        const Matrix& a = materialise(*lhs, a_holder, accumulateOperand);
        acc.mul(a, scalar, sign);
        break;
    }
    case DIVIDE_SCALAR: {
        const Matrix& a = materialise(*lhs, a_holder, accumulateOperand);
        acc.div(a, scalar, sign);
        break;
    }
    case MULTIPLY_ELEMENTS: {
        const Matrix& a = materialise(*lhs, a_holder, accumulateOperand);
        const Matrix& b = materialise(*rhs, b_holder, accumulateOperand);
        acc.mulElements(a, b, sign);
        break;
    }
    case POWER: {
        const Matrix& a = materialise(*lhs, a_holder, accumulateOperand);
        // Like MULTIPLY, the power is applied to the flushed destination at once, so no temporary
        // has to outlive this call.
        acc.target().pow(a, scalar, sign);
        return;
    }
    case POWER_ELEMENTS: {
        const Matrix& a = materialise(*lhs, a_holder, accumulateOperand);
        acc.powElements(a, scalar, sign);
        break;
    }
    case NONE:
    case MATRIX:
    case DIVIDE:
    case WAVE:
        // No computation rule: nothing is added.
        break;
    }
    // Temporaries read by pending element-wise terms live until those are applied.
    if (a_holder)
        acc.keep(std::move(a_holder));
    if (b_holder)
        acc.keep(std::move(b_holder));
}

// ---- Diagnostics -------------------------------------------------------------------

void MatrixExpression::track(int depth) const {
    // A negative depth prints no indentation.
    std::cout << std::string(depth > 0 ? depth : 0, ' ') << "Matrix op" << kindSymbol(op) << ":"
              << static_cast<const void*>(this) << std::endl;
    // Skipping an operand that is the node itself keeps the walk from recursing forever.
    if (lhs && lhs != this)
        lhs->track(depth + 1);
    if (rhs && rhs != this)
        rhs->track(depth + 1);
}

bool MatrixExpression::track_self(const Matrix* m, int& product_count, int& other_count,
                                  bool under_product) const {
    // The product flag, once set, passes to every operand below a MULTIPLY, DIVIDE or
    // MULTIPLY_SCALAR node.
    const bool product = under_product || op == MULTIPLY || op == DIVIDE || op == MULTIPLY_SCALAR;
    // The search stops at the first operand that reports m, so the right side is searched only
    // when the left side does not report it.
    if (lhs && lhs->track_self(m, product_count, other_count, product))
        return true;
    return rhs && rhs->track_self(m, product_count, other_count, product);
}

}  // namespace Fovix
