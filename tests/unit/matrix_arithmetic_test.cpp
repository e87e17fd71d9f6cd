/*
 * Checks the arithmetic of Fovix::Matrix: scalar and matrix operators, the elementwise mask `~`,
 * powers, in-place accumulation kernels that take an add-or-subtract flag, slides, transposes,
 * rotations, row concatenation, elementwise functions and grids built from Range bounds. Results
 * are read back with values() from the support header and compared as nested vectors. The error
 * cases use two helpers: expectMessage when an operator throws a bare Fovix::Exception, and
 * expectException when a typed error with a category and message is expected. Several tests also
 * show that the shape check runs before any write, so a refused call leaves its target unchanged.
 */
#include "Matrix.h"
#include "MatrixExpression.h"
#include "MatrixOverload.h"
#include "Range.h"

#include "matrix_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Fovix;
using namespace MatrixTest;

namespace {

// Deterministic, irregular values (no two alike, no round numbers).
Matrix irregular(int rows, int cols, double seed) {
    // Each element is 10·sin(seed + 1.7i + 0.31j²), so values stay within [-10, 10]. The squared
    // column term keeps neighbouring columns from following a linear pattern.
    Matrix m(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            m(i, j) = std::sin(seed + 1.7 * i + 0.31 * j * j) * 10.0;
    return m;
}

}  // namespace

// ---- Operators ---------------------------------------------------------------------

TEST(MatrixArithmetic, ScalarOperatorsActElementByElement) {
    const Matrix a = make({{1, 2}, {3, 4}});
    Matrix d(2, 2);
    d = a + 10.0;
    EXPECT_EQ(values(d), (Rows{{11, 12}, {13, 14}}));
    d = a - 1.0;
    EXPECT_EQ(values(d), (Rows{{0, 1}, {2, 3}}));
    d = a * 2.0;
    EXPECT_EQ(values(d), (Rows{{2, 4}, {6, 8}}));
    d = a / 2.0;
    EXPECT_EQ(values(d), (Rows{{0.5, 1}, {1.5, 2}}));
    // Matrix minus matrix works element by element, the same as the scalar forms.
    d = a - make({{1, 1}, {1, 1}});
    EXPECT_EQ(values(d), (Rows{{0, 1}, {2, 3}}));
}

TEST(MatrixArithmetic, ProductsAndTheirSizeErrors) {
    const Matrix a = make({{1, 2, 3}, {4, 5, 6}});
    const Matrix b = make({{1, 2}, {3, 4}, {5, 6}});
    Matrix p;
    // A 2x3 times a 3x2 gives a 2x2. For example, row 1 · column 1 = 1·1 + 2·3 + 3·5 = 22, and row
    // 2 · column 2 = 4·2 + 5·4 + 6·6 = 64.
    p = a * b;
    EXPECT_EQ(values(p), (Rows{{22, 28}, {49, 64}}));

    expectMessage([&] { (void)(a * a); }, "Argument Error *: Matrix size was unmatched.");
    Matrix e;
    // A `~` on either operand turns `*` into an elementwise product, so both orders square each
    // element of `a`.
    e = ~a * a;
    EXPECT_EQ(values(e), (Rows{{1, 4, 9}, {16, 25, 36}}));
    e = a * ~a;
    EXPECT_EQ(values(e), (Rows{{1, 4, 9}, {16, 25, 36}}));
    // The message names the masked operator `*~`, unlike the `*` of a plain product.
    expectMessage([&] { (void)(~a * b); }, "Argument Error *~: Matrix size was unmatched.");
    // The result is discarded, yet the error still appears, so sizes are checked while the
    // expression is built.
    expectMessage([&] { a + b; }, "Argument Error +: Matrix size was unmatched.");
    expectMessage([&] { a - b; }, "Argument Error -: Matrix size was unmatched.");
}

TEST(MatrixArithmetic, PowersOfMatricesAndOfElements) {
    const Matrix wide = make({{1, 2, 3}, {4, 5, 6}});
    // A power of a non-square 2x3 matrix is refused here with an operator error.
    expectMessage([&] { wide ^ 2; }, "Argument Error ^: This operator is under testing.");
    // An elementwise power keeps the 2x3 shape.
    EXPECT_EQ((~wide ^ 2).getRows(), 2);
    EXPECT_EQ((~wide ^ 2).getCols(), 3);
    Matrix d;
    d = ~wide ^ 2;
    EXPECT_EQ(values(d), (Rows{{1, 4, 9}, {16, 25, 36}}));
    d = ~wide ^ 0.5;
    // A masked power accepts a fractional exponent; d(2, 2) is 5^0.5.
    EXPECT_EQ(d(2, 2), std::pow(5.0, 0.5));

    const Matrix a = make({{1, 2}, {3, 4}});
    Matrix power;
    // a² = [[1·1+2·3, 1·2+2·4], [3·1+4·3, 3·2+4·4]] = [[7, 10], [15, 22]]. A power of 0 gives the
    // identity.
    power = a ^ 2;
    EXPECT_EQ(values(power), (Rows{{7, 10}, {15, 22}}));
    power = a ^ 3;
    EXPECT_EQ(values(power), (Rows{{37, 54}, {81, 118}}));
    power = a ^ 1;
    EXPECT_EQ(values(power), values(a));
    power = a ^ 0;
    EXPECT_EQ(values(power), (Rows{{1, 0}, {0, 1}}));
    power = a + (a ^ 2);
    EXPECT_EQ(values(power), (Rows{{8, 12}, {18, 26}}));
    // Matrix powers take only non-negative whole exponents; -1 is refused.
    expectException([&] { power = a ^ -1; }, typeid(Matrix), "EXPRESSION ERROR", "Matrix must powered by int.");
}

TEST(MatrixArithmetic, MaskOverAnExpressionStandsForIt) {
    const Matrix a = make({{1, 2}, {3, 4}});
    const Matrix b = make({{1, 1}, {1, 1}});
    Matrix d;
    d = ~(a + b) * a;
    EXPECT_EQ(values(d), (Rows{{2, 6}, {12, 20}}));
    d = ~(a - b) ^ 2;
    EXPECT_EQ(values(d), (Rows{{0, 1}, {4, 9}}));
    d = (a + b) * a;
    EXPECT_EQ(values(d), (Rows{{11, 16}, {19, 28}}));
}

// ---- Accumulation kernels ------------------------------------------------------------

TEST(MatrixArithmetic, KernelsAddOrSubtractIntoTheTarget) {
    const Matrix a = make({{1, 2}, {3, 4}});
    const Matrix b = make({{2, 0}, {1, 3}});
    Matrix d = make({{100, 100}, {100, 100}});
    // The flag true adds and false subtracts. Each call returns the target, so calls chain. 100 +
    // 1 − a gives [[100, 99], [98, 97]].
    d.add(1.0, true).add(a, false);
    EXPECT_EQ(values(d), (Rows{{100, 99}, {98, 97}}));
    // First subtracts 2a, giving [[98, 95], [92, 89]], then adds a/4, giving [[98.25, 95.5],
    // [92.75, 90]].
    d.mul(a, 2.0, false).div(a, 4.0, true);
    EXPECT_EQ(values(d), (Rows{{98.25, 95.5}, {92.75, 90}}));
    // mul_mask adds a·b elementwise ([[2, 0], [3, 12]]) and pow_mask subtracts b² elementwise
    // ([[4, 0], [1, 9]]). The net change is −2, 0, +2 and +3.
    d.mul_mask(a, b, true).pow_mask(b, 2.0, false);
    EXPECT_EQ(values(d), (Rows{{96.25, 95.5}, {94.75, 93}}));
    // With two matrices and no mask, mul subtracts the true product a·b = [[4, 6], [10, 12]].
    d.mul(a, b, false);
    EXPECT_EQ(values(d), (Rows{{92.25, 89.5}, {84.75, 81}}));

    expectException(
        [&] {
            d.add(make({{1, 2, 3}}), true);
        },
        typeid(Matrix), "EXPRESSION ERROR", "Matrix size did not matched");
    expectException(
        [&] {
            d.mul(make({{1, 2, 3}}), make({{1}, {2}, {3}}), true);
        },
        typeid(Matrix), "EXPRESSION ERROR", "Matrix size did not matched");
}

TEST(MatrixArithmetic, PowerKernelAddsTheWholeNumberPower) {
    // a³ for this shear matrix is [[1, 3], [0, 1]], added onto zeros. pow(a, 0, false) then
    // subtracts the identity.
    const Matrix a = make({{1, 1}, {0, 1}});
    Matrix d(2, 2);
    d.pow(a, 3, true);
    EXPECT_EQ(values(d), (Rows{{1, 3}, {0, 1}}));
    d.pow(a, 0, false);
    EXPECT_EQ(values(d), (Rows{{0, 3}, {0, 0}}));
    // Fractional, negative, infinite and NaN exponents are each refused.
    for (double p : {2.5, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        expectException([&] { d.pow(a, p, true); }, typeid(Matrix), "EXPRESSION ERROR",
                        "Matrix must powered by int.");
    Matrix wide(2, 3);
    expectMessage(
        [&] {
            // The size error comes from the underlying product: a 2x3 matrix cannot be multiplied
            // by itself.
            wide.pow(make({{1, 2, 3}, {4, 5, 6}}), 2, true);
        },
        "Argument Error *: Matrix size was unmatched.");
    // None of the refused calls above changed d.
    EXPECT_EQ(values(d), (Rows{{0, 3}, {0, 0}}));
}

TEST(MatrixArithmetic, KernelsReadOverlappingAreasBeforeWriting) {
    // a = [[11, 12], [21, 22], [31, 32]]. Rows 1–2 gain rows 2–3, so row 1 becomes 11+21 and
    // 12+22, row 2 becomes 21+31 and 22+32, and row 3 is unchanged.
    Matrix a = numbered(3, 2);
    Range r;
    Range c;
    MatrixExpression top = a(r <= 2, c <= Range::MAX);
    top.add(a(2 <= r, c <= Range::MAX), true);
    EXPECT_EQ(values(a), (Rows{{32, 34}, {52, 54}, {31, 32}}));

    Matrix s = make({{1, 2}, {3, 4}});
    // s += s·s must use the old s throughout: [[1, 2], [3, 4]] + [[7, 10], [15, 22]] = [[8, 12],
    // [18, 26]]. Subtracting s from itself then gives zero.
    s.mul(s, s, true);
    EXPECT_EQ(values(s), (Rows{{8, 12}, {18, 26}}));
    s.add(s, false);
    EXPECT_EQ(values(s), (Rows{{0, 0}, {0, 0}}));
}

TEST(MatrixArithmetic, SumsMatchElementBySequentialAccumulation) {
    // Rows longer than one processing block, read through a strided view and,
    // for the second sum, as one contiguous run; the third sum has more terms
    // than are ever held at once.
    const int rows = 7;
    const int cols = 1100;
    // Two extra rows and nine extra columns make the 7x1100 view at rows 2..8 and columns 5..1104
    // a strided window, not a contiguous block.
    Matrix big_a = irregular(rows + 2, cols + 9, 0.1);
    const Matrix b = irregular(rows, cols, 1.3);
    const Matrix c = irregular(rows, cols, 2.9);
    Range r;
    Range k;
    Matrix d;
    // `~b * c` is an elementwise product. The check below uses ASSERT_EQ, not a tolerance, so the
    // evaluation must match starting from 0 and applying each term in written order, each with its
    // own rounding.
    d = big_a(2 <= r <= rows + 1, 5 <= k <= cols + 4) + b - c * 2.0 + 0.5 - b / 3.0 + ~b * c;
    Matrix flat;
    flat = b - c * 2.0 + 0.5 - b / 3.0;
    Matrix many;
    many = b + c - b * 0.5 + c - 1.0 + b * 3.0 + c + b - c + b + c * 0.25 + b - c + 7.0 + b + c - b + c + b * 1.5 +
           c;
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
            const double x = b(i, j);
            const double y = c(i, j);
            double sum = 0.0;
            sum += big_a(i + 1, j + 4);
            sum += x;
            // `c * 2.0` is formed first and then subtracted, as the expression is written.
            sum -= 2.0 * y;
            sum += 0.5;
            sum -= x / 3.0;
            sum += x * y;
            ASSERT_EQ(d(i, j), sum) << i << "," << j;

            double f = 0.0;
            f += x;
            f -= 2.0 * y;
            f += 0.5;
            f -= x / 3.0;
            ASSERT_EQ(flat(i, j), f) << i << "," << j;

            double m = 0.0;
            m += x;
            m += y;
            m -= 0.5 * x;
            m += y;
            m -= 1.0;
            m += 3.0 * x;
            m += y;
            m += x;
            m -= y;
            m += x;
            m += 0.25 * y;
            m += x;
            m -= y;
            m += 7.0;
            m += x;
            m += y;
            m -= x;
            m += y;
            m += 1.5 * x;
            m += y;
            ASSERT_EQ(many(i, j), m) << i << "," << j;
        }
}

TEST(MatrixArithmetic, ProductsOnStridedViewsMatchTheDefinition) {
    Matrix a = irregular(7, 9, 0.4);
    Matrix b = irregular(8, 6, 1.1);
    Matrix d = irregular(6, 10, 2.2);
    const Matrix d_before = d;
    Range r;
    Range c;
    // a_view(i, k) is a(i+1, k+2) and b_view(k, j) is b(k+1, j+1). The target covers d rows 2..6
    // and columns 4..7.
    MatrixExpression a_view = a(2 <= r <= 6, 3 <= c <= 8);  // 5 x 6, stride 9
    MatrixExpression b_view = b(2 <= r <= 7, 2 <= c <= 5);  // 6 x 4, stride 6
    MatrixExpression target = d(2 <= r <= 6, 4 <= c <= 7);  // 5 x 4, stride 10
    // The target is updated in place through the view, and the cells outside it must stay
    // bit-for-bit equal to d_before.
    target = target - a_view * b_view;

    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 10; ++j) {
            double expected = d_before(i, j);
            // For d(i, j) inside the target, the view indices are i−1 and j−3. The reference sums
            // a(i, k+2)·b(k+1, j−2) over k, with a tolerance because its summation order may
            // differ.
            if (i >= 2 && j >= 4 && j <= 7) {
                double sum = 0.0;
                for (int k = 1; k <= 6; ++k)
                    sum += a(i - 1 + 1, k + 2) * b(k + 1, j - 3 + 1);
                expected -= sum;
                EXPECT_NEAR(d(i, j), expected, 1e-12 * (1 + std::abs(expected))) << i << "," << j;
            } else {
                EXPECT_EQ(d(i, j), expected) << i << "," << j;
            }
        }
}

// ---- Rearrangements --------------------------------------------------------------------

struct SlideCase {
    // `before` is slid by `dr` rows and `dc` columns to give `after`.
    Rows before;
    int dr, dc;
    Rows after;
};

class MatrixSlide : public testing::TestWithParam<SlideCase> {};

TEST_P(MatrixSlide, ShiftsCircularly) {
    const SlideCase s = GetParam();
    Matrix m = make(s.before);
    // A positive dr moves elements down and a positive dc moves them right; elements leaving one
    // edge wrap to the opposite edge.
    m.slide(s.dr, s.dc);
    EXPECT_EQ(values(m), s.after);
}

// Shifts of ±3 on three rows change nothing. For −4 rows and 5 columns on a 3x2 matrix: −4 ≡ −1
// (mod 3) moves rows up by one, and 5 ≡ 1 (mod 2) swaps the columns. The INT_MIN column shift is ≡
// 1 (mod 3), so it must behave as a shift right by one.
INSTANTIATE_TEST_SUITE_P(Shifts, MatrixSlide,
                         testing::Values(SlideCase{{{1}, {2}, {3}}, 1, 0, {{3}, {1}, {2}}},
                                         SlideCase{{{1}, {2}, {3}}, -1, 0, {{2}, {3}, {1}}},
                                         SlideCase{{{1, 2, 3}}, 0, 1, {{3, 1, 2}}},
                                         SlideCase{{{1}, {2}, {3}}, 3, 0, {{1}, {2}, {3}}},
                                         SlideCase{{{1}, {2}, {3}}, -3, 0, {{1}, {2}, {3}}},
                                         SlideCase{{{1, 2}, {3, 4}, {5, 6}}, -4, 5, {{4, 3}, {6, 5}, {2, 1}}},
                                         SlideCase{{{1, 2, 3}}, 0, -2147483647 - 1, {{3, 1, 2}}}));

TEST(MatrixArithmetic, TransposeSwapsRowsAndColumns) {
    Matrix m = make({{1, 2, 3}, {4, 5, 6}});
    m.transpose();
    EXPECT_EQ(values(m), (Rows{{1, 4}, {2, 5}, {3, 6}}));
    // A 70x45 transpose checks every element of a large, non-square case.
    Matrix big = irregular(70, 45, 0.9);
    const Matrix original = big;
    big.transpose();
    ASSERT_EQ(big.getRows(), 45);
    for (int i = 1; i <= 70; ++i)
        for (int j = 1; j <= 45; ++j)
            ASSERT_EQ(big(j, i), original(i, j));
    Matrix empty;
    // Transposing an empty matrix is refused as unallocated memory.
    expectException([&] { empty.transpose(); }, typeid(Matrix), "NO MEMORY ERROR", "Memory not allocated");
}

struct RotationCase {
    // The number of quarter turns, and the expected matrix.
    int n;
    Rows after;
};

class MatrixRot90 : public testing::TestWithParam<RotationCase> {};

TEST_P(MatrixRot90, TurnsCounterClockwise) {
    Matrix m = make({{1, 2, 3}, {4, 5, 6}});
    // One counterclockwise turn makes the last column the first row: [[1, 2, 3], [4, 5, 6]]
    // becomes [[3, 6], [2, 5], [1, 4]].
    m.rot90(GetParam().n);
    EXPECT_EQ(values(m), GetParam().after);
}

// Turns are taken mod 4, and negative counts turn clockwise. So −1 and −5 act as 3, 9 acts as 1,
// and 4 or −4 change nothing.
INSTANTIATE_TEST_SUITE_P(
    Turns, MatrixRot90,
    testing::Values(RotationCase{0, {{1, 2, 3}, {4, 5, 6}}}, RotationCase{1, {{3, 6}, {2, 5}, {1, 4}}},
                    RotationCase{2, {{6, 5, 4}, {3, 2, 1}}}, RotationCase{3, {{4, 1}, {5, 2}, {6, 3}}},
                    RotationCase{4, {{1, 2, 3}, {4, 5, 6}}}, RotationCase{-1, {{4, 1}, {5, 2}, {6, 3}}},
                    RotationCase{-2, {{6, 5, 4}, {3, 2, 1}}}, RotationCase{-4, {{1, 2, 3}, {4, 5, 6}}},
                    RotationCase{-5, {{4, 1}, {5, 2}, {6, 3}}}, RotationCase{9, {{3, 6}, {2, 5}, {1, 4}}}));

TEST(MatrixArithmetic, Rot90OfSquareMatrixAndOfViews) {
    Matrix m = make({{1, 2}, {3, 4}});
    m.rot90(1);
    EXPECT_EQ(values(m), (Rows{{2, 4}, {1, 3}}));

    Matrix a = numbered(3, 4);
    Range r;
    Range c;
    // The 2x2 view [[12, 13], [22, 23]] turns in place to [[13, 23], [12, 22]]; elements outside
    // the view keep their places.
    a(r <= 2, 2 <= c <= 3).rot90(1);
    EXPECT_EQ(values(a), (Rows{{11, 13, 23, 14}, {21, 12, 22, 24}, {31, 32, 33, 34}}));
    // Half a turn keeps the 2x4 shape and reverses the order of all eight elements in the view.
    a(r <= 2, c <= 4).rot90(2);
    EXPECT_EQ(values(a), (Rows{{24, 22, 12, 21}, {14, 23, 13, 11}, {31, 32, 33, 34}}));
    const Rows before = values(a);
    // A quarter turn of a 2x3 view would need a 3x2 area, so it is refused and the matrix keeps
    // its values.
    expectException([&] { a(r <= 2, c <= 3).rot90(-1); }, typeid(MatrixExpression), "EXPRESSION ERROR",
                    "Matrix size did not matched");
    EXPECT_EQ(values(a), before);
}

TEST(MatrixArithmetic, CatRowAppendsRows) {
    Matrix a = make({{1, 2, 3}, {4, 5, 6}});
    Matrix b = make({{7, 8, 9}});
    a.catRow(b);
    EXPECT_EQ(values(a), (Rows{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));

    Matrix narrow = make({{1, 2}, {3, 4}});
    // A narrower matrix cannot be appended.
    expectException([&] { a.catRow(narrow); }, typeid(Matrix), "EXPRESSION ERROR",
                    "Both cols must be same when cat Matrix in row.");
    Range r;
    Range c;
    MatrixExpression view = a(r <= 1, c <= 3);
    // A view is refused on either side of catRow, with the same message.
    expectException([&] { b.catRow(view); }, typeid(Matrix), "EXPRESSION ERROR",
                    "Both cols must be same when cat Matrix in row.");
    expectException([&] { view.catRow(b); }, typeid(MatrixExpression), "EXPRESSION ERROR",
                    "Both cols must be same when cat Matrix in row.");
    Matrix empty;
    // Appending to an empty matrix fails with the column-count format error.
    expectException([&] { empty.catRow(b); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of columns must be positive integer.");
    // After the refused calls, a still has three rows and b is unchanged.
    EXPECT_EQ(a.getRows(), 3);
    EXPECT_EQ(values(b), (Rows{{7, 8, 9}}));
}

// ---- Element-wise functions ----------------------------------------------------------

struct FunctionCase {
    const char* name;
    // Applies the Matrix function to a whole matrix; `reference` gives the cmath value for one
    // element.
    Matrix (*matrix_function)(const Matrix&);
    double (*reference)(double);
};

class MatrixElementFunction : public testing::TestWithParam<FunctionCase> {};

TEST_P(MatrixElementFunction, MatchesCmathOnEveryElement) {
    const FunctionCase f = GetParam();
    // The inputs cover negatives, signed zeros, a denormal-range 1e-300, and ±710, where exp
    // overflows to infinity or underflows to zero. NaN is checked with isnan because NaN never
    // compares equal.
    const Matrix m = make({{-2.5, -1, -0.0, 0}, {0.25, 1, 3.14159, 40}, {1e-300, 710, -710, 1e10}});
    const Matrix result = f.matrix_function(m);
    // The argument matrix is left unchanged.
    EXPECT_EQ(values(m)[0][0], -2.5);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) {
            const double expected = f.reference(m(i, j));
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(result(i, j))) << f.name << " " << m(i, j);
            else
                EXPECT_EQ(result(i, j), expected) << f.name << " " << m(i, j);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, MatrixElementFunction,
    testing::Values(FunctionCase{"sin", MatrixOverload::sin, [](double x) { return std::sin(x); }},
                    FunctionCase{"cos", MatrixOverload::cos, [](double x) { return std::cos(x); }},
                    FunctionCase{"tan", MatrixOverload::tan, [](double x) { return std::tan(x); }},
                    FunctionCase{"exp", MatrixOverload::exp, [](double x) { return std::exp(x); }},
                    FunctionCase{"sqrt", MatrixOverload::sqrt, [](double x) { return std::sqrt(x); }},
                    FunctionCase{"pow 1.5", [](const Matrix& m) { return MatrixOverload::pow(m, 1.5); },
                                 [](double x) { return std::pow(x, 1.5); }},
                    FunctionCase{"pow -2", [](const Matrix& m) { return MatrixOverload::pow(m, -2); },
                                 [](double x) { return std::pow(x, -2.0); }}),
    [](const testing::TestParamInfo<FunctionCase>& info) {
        // gtest test names allow only letters, digits and underscores, so "pow 1.5" becomes
        // "pow_1_5" and "pow -2" becomes "pow__2".
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ' || ch == '-' || ch == '.')
                ch = '_';
        return name;
    });

TEST(MatrixArithmetic, ElementFunctionsComputeExpressionsAndKeepTheirArgument) {
    const Matrix m = make({{4, 9}});
    EXPECT_EQ(values(MatrixOverload::sqrt(m)), (Rows{{2, 3}}));
    EXPECT_EQ(values(m), (Rows{{4, 9}}));
    // An expression argument is evaluated first: m·4 = [[16, 36]], and the square roots are [[4,
    // 6]].
    EXPECT_EQ(values(MatrixOverload::sqrt(m * 4.0)), (Rows{{4, 6}}));
}

TEST(MatrixArithmetic, EachChangesOnlyTheViewedArea) {
    Matrix a = numbered(3, 3);
    Range r;
    Range c;
    // A range with only a lower bound runs to the last row or column, so only the 2x2 lower-right
    // block is negated.
    a(2 <= r, 2 <= c).each([](double x) { return -x; });
    EXPECT_EQ(values(a), (Rows{{11, 12, 13}, {21, -22, -23}, {31, -32, -33}}));
    // The two-argument form passes each element together with the extra value 10.
    a(r <= 1, c <= 3).each([](double x, double y) { return x * y; }, 10.0);
    EXPECT_EQ(values(a), (Rows{{110, 120, 130}, {21, -22, -23}, {31, -32, -33}}));
}

TEST(MatrixArithmetic, ElementWiseMaximumAndMinimum) {
    const Matrix a = make({{1, 5}, {3, 2}});
    const Matrix b = make({{4, 0}, {3, 9}});
    EXPECT_EQ(values(MatrixOverload::max(a, b)), (Rows{{4, 5}, {3, 9}}));
    EXPECT_EQ(values(MatrixOverload::min(a, b)), (Rows{{1, 0}, {3, 2}}));
    // Expression arguments are evaluated before the comparison, and b is left unchanged.
    EXPECT_EQ(values(MatrixOverload::max(a + a, b * 2.0)), (Rows{{8, 10}, {6, 18}}));
    EXPECT_EQ(values(b), (Rows{{4, 0}, {3, 9}}));
    expectException(
        [&] {
            MatrixOverload::max(a, make({{1, 2, 3}}));
        },
        typeid(Matrix), "EXPRESSION ERROR", "Matrix size did not matched");
    expectException(
        [&] {
            MatrixOverload::min(a, make({{1, 2, 3}}));
        },
        typeid(Matrix), "EXPRESSION ERROR", "Matrix size did not matched");
}

// ---- Grids ------------------------------------------------------------------------------

TEST(MatrixArithmetic, MeshMakesGridsFromRanges) {
    Range r;
    // The first form puts the range values down the rows and repeats them across the given number
    // of columns. The second form puts them across the columns, repeated down the given number of
    // rows.
    EXPECT_EQ(values(Matrix::mesh(1 <= r <= 3, 2)), (Rows{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(values(Matrix::mesh(2, 1 <= r <= 3)), (Rows{{1, 2, 3}, {1, 2, 3}}));
    // Strict `<` bounds exclude their endpoint, so 1 < r <= 3 gives 2 and 3.
    EXPECT_EQ(values(Matrix::mesh(1 < r <= 3, 1)), (Rows{{2}, {3}}));
    EXPECT_EQ(values(Matrix::mesh(1, 1 < r < 4)), (Rows{{2, 3}}));
    // With no lower bound, r <= 2 starts at 0.
    EXPECT_EQ(values(Matrix::mesh(1, r <= 2)), (Rows{{0, 1, 2}}));
    expectException(
        [] {
            Range e;
            Matrix::mesh(3 <= e <= 1, 2);
        },
        typeid(Matrix), "FORMAT ERROR", "Number of rows must be positive integer.");
    expectException(
        [] {
            Range e;
            Matrix::mesh(1 <= e <= 3, 0);
        },
        typeid(Matrix), "FORMAT ERROR", "Number of columns must be positive integer.");

    Range rows;
    Range cols;
    Matrix x;
    Matrix y;
    // x holds the row value and y the column value at each grid point.
    Matrix::mesh(1 <= rows <= 2, x, 5 <= cols <= 7, y);
    EXPECT_EQ(values(x), (Rows{{1, 1, 1}, {2, 2, 2}}));
    EXPECT_EQ(values(y), (Rows{{5, 6, 7}, {5, 6, 7}}));

    Matrix wrong(3, 3);
    Matrix untouched = make({{9, 9, 9}, {9, 9, 9}});
    // An output of the wrong size is refused before any output is written, so `untouched` keeps
    // its nines.
    expectException([&] { Matrix::mesh(1 <= rows <= 2, untouched, 5 <= cols <= 7, wrong); }, typeid(Matrix),
                    "EXPRESSION ERROR", "Matrix size did not matched");
    EXPECT_EQ(values(untouched), (Rows{{9, 9, 9}, {9, 9, 9}}));
}
