/*
 * Rearranges a matrix's elements. Cyclic shift, transpose, quarter-turn rotation and row
 * concatenation each build a fresh result and swap it in, replacing the matrix's storage. The two
 * each() overloads apply a function in place over the element area, walking it row by row through
 * elem_ptr. mesh builds coordinate grids whose rows or columns count through the whole numbers of
 * a Range.
 */
#include "Matrix.h"

#include "Exception.h"
#include "Range.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <typeinfo>

namespace Fovix {

namespace {

// x modulo n, taken into 0 ... n - 1 for either sign of x.
int wrap(int x, int n) {
    // For example, wrap(-1, 5): -1 % 5 is -1, which becomes 4.
    const long long r = static_cast<long long>(x) % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

// last - first + 1, saturated so that huge spans fail as too large, not overflow.
int countFrom(int first, int last) {
    // For example, a span from 2 to 5 gives 4.
    const long long n = static_cast<long long>(last) - first + 1;
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

}  // namespace

Matrix& Matrix::slide(int dr, int dc) {
    const elem_ptr source(*this);
    // A negative shift becomes the equivalent forward one. With 4 rows, dr = -1 gives 3, so row 0
    // lands on row 3.
    const int shift_rows = wrap(dr, rows);
    const int shift_cols = wrap(dc, cols);
    Matrix result;
    result.set_roughly(rows, cols);
    for (int r = 0; r < rows; ++r) {
        const double* from = source.row(r);
        // Past 2^30 rows r + shift_rows no longer fits in an int.
        const long long to_row = (static_cast<long long>(r) + shift_rows) % rows;
        double* to = result.elements + to_row * cols;
        // With 5 columns and a shift of 2, from[0..2] goes to to[2..4] and from[3..4] wraps to
        // to[0..1]. Together the two copies write every element of the row.
        std::memcpy(to + shift_cols, from, sizeof(double) * (cols - shift_cols));
        std::memcpy(to, from + (cols - shift_cols), sizeof(double) * shift_cols);
    }
    return swap(result);
}

Matrix& Matrix::transpose() {
    const elem_ptr source(*this);
    Matrix result;
    result.set_roughly(cols, rows);
    // Tiles keep both the rows read and the rows written in the cache. A tile
    // ends at i0 + min(TILE, rows - i0), which cannot pass INT_MAX.
    constexpr int TILE = 32;
    for (int i0 = 0, i1; i0 < rows; i0 = i1) {
        i1 = i0 + std::min(TILE, rows - i0);
        for (int j0 = 0, j1; j0 < cols; j0 = j1) {
            j1 = j0 + std::min(TILE, cols - j0);
            for (int i = i0; i < i1; ++i) {
                const double* from = source.row(i);
                for (int j = j0; j < j1; ++j)
                    result.elements[static_cast<long>(j) * rows + i] = from[j];
            }
        }
    }
    return swap(result);
}

Matrix& Matrix::rot90(int n) {
    // n = -1 gives 3 turns and n = 5 gives 1, so the switch below sees only 1, 2 or 3.
    const int turns = wrap(n, 4);
    if (turns == 0)
        return *this;
    const elem_ptr source(*this);
    const int R = source.rows;
    const int C = source.cols;
    Matrix result;
    // A half turn keeps the shape; a quarter turn swaps rows and columns.
    if (turns == 2)
        result.set_roughly(R, C);
    else
        result.set_roughly(C, R);
    double* out = result.elements;
    for (int i = 0; i < R; ++i) {
        const double* from = source.row(i);
        for (int j = 0; j < C; ++j) {
            switch (turns) {
            case 1:  // result(C - j, i) = old(i, j), counted from 0
                // This turns counter-clockwise: the top-right element (0, C - 1) becomes the
                // top-left (0, 0).
                out[static_cast<long>(C - 1 - j) * R + i] = from[j];
                break;
            case 2: out[static_cast<long>(R - 1 - i) * C + (C - 1 - j)] = from[j]; break;
            default:  // 3
                // The top-left element (0, 0) becomes the top-right (0, R - 1).
                out[static_cast<long>(j) * R + (R - 1 - i)] = from[j];
                break;
            }
        }
    }
    return swap(result);
}

Matrix& Matrix::catRow(Matrix& m) {
    const long long total_rows = static_cast<long long>(rows) + m.rows;
    // The row count saturates at INT_MAX rather than wrapping.
    Matrix result(total_rows > INT_MAX ? INT_MAX : static_cast<int>(total_rows), cols);
    if (!allocated || !m.allocated || cols != m.cols)
        throw Exception(typeid(*this), "EXPRESSION ERROR", "Both cols must be same when cat Matrix in row.");
    Range top;
    Range bottom;
    Range all;
    // Ranges are 1-based. With 2 rows above and 3 below, top is 1..2 and bottom is 3..5.
    1 <= top <= rows;
    rows + 1 <= bottom <= total_rows;
    all <= Range::MAX;
    result(top, all) = *this;
    result(bottom, all) = m;
    return swap(result);
}

Matrix& Matrix::each(double (*f)(double)) {
    const elem_ptr area(*this);
    for (int i = 0; i < area.rows; ++i) {
        double* row = area.row(i);
        for (int j = 0; j < area.cols; ++j)
            row[j] = f(row[j]);
    }
    return *this;
}

Matrix& Matrix::each(double (*f)(double, double), double y) {
    const elem_ptr area(*this);
    for (int i = 0; i < area.rows; ++i) {
        double* row = area.row(i);
        for (int j = 0; j < area.cols; ++j)
            row[j] = f(row[j], y);
    }
    return *this;
}

Matrix Matrix::mesh(Range r, int n) {
    const int first = r.int_floor();
    // The grid has one row per whole number from floor to ceil of r, each row filled with that
    // number. For 2..4 and n = 3, the rows are 2 2 2, 3 3 3 and 4 4 4.
    Matrix grid(countFrom(first, r.int_ceil()), n);
    for (int i = 0; i < grid.rows; ++i)
        std::fill_n(grid.elements + static_cast<long>(i) * n, n, static_cast<double>(first) + i);
    return grid;
}

Matrix Matrix::mesh(int n, Range r) {
    const int first = r.int_floor();
    // Every row counts first, first + 1, and so on up to ceil of r.
    Matrix grid(n, countFrom(first, r.int_ceil()));
    for (int i = 0; i < grid.rows; ++i) {
        double* row = grid.elements + static_cast<long>(i) * grid.cols;
        for (int j = 0; j < grid.cols; ++j)
            row[j] = static_cast<double>(first) + j;
    }
    return grid;
}

void Matrix::mesh(Range rows, Matrix& X, Range cols, Matrix& Y) {
    const int width = countFrom(cols.int_floor(), cols.int_ceil());
    const int height = countFrom(rows.int_floor(), rows.int_ceil());
    // Both grids are height × width. X holds the row coordinate of each element and Y its column
    // coordinate.
    const Matrix x_grid = mesh(rows, width);
    const Matrix y_grid = mesh(height, cols);
    // Both targets are checked before either is written.
    if (X.has_instance())
        X.checkSameSize(x_grid);
    if (Y.has_instance())
        Y.checkSameSize(y_grid);
    X = x_grid;
    Y = y_grid;
}

}  // namespace Fovix
