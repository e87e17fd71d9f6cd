/*
 * Exercises views and lazy expressions over Matrix. Indexing a Matrix with two Range chains yields
 * a MatrixExpression that shares the matrix's storage, while arithmetic on matrices builds
 * expression nodes that hold no elements and are evaluated only when assigned to a Matrix or a
 * view. The tests check how views clamp their ranges, and which operations views and expressions
 * refuse, with which exception title and message. They also check that assignments read every
 * source value before writing, even when source and destination overlap, and that a failed
 * evaluation leaves the destination untouched. As the expected values show, numbered(n, m) holds
 * 10 * i + j at (i, j).
 */
#include "Matrix.h"
#include "MatrixExpression.h"
#include "Range.h"

#include "matrix_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

using namespace Fovix;
using namespace MatrixTest;

namespace {

// The elements of `before` with the given (1-based) rectangle replaced by x.
Rows withArea(Rows before, int row0, int row1, int col0, int col1, double x) {
    // Subtracting 1 turns the 1-based inclusive bounds into vector indices; before is taken by
    // value, so the caller's rows are not changed.
    for (int i = row0; i <= row1; ++i)
        for (int j = col0; j <= col1; ++j)
            before[i - 1][j - 1] = x;
    return before;
}

}  // namespace

TEST(MatrixView, RangeViewAddressesTheViewedElements) {
    Matrix a = numbered(5, 5);
    Range r;
    Range c;
    // Rows 2..3 and columns 2..4 of a give a 2x3 view whose (1, 1) is a(2, 2) = 22; the address
    // check below shows the view reads and writes a's own storage rather than a copy.
    MatrixExpression view = a(2 <= r <= 3, 2 <= c <= 4);
    EXPECT_EQ(view.getRows(), 2);
    EXPECT_EQ(view.getCols(), 3);
    EXPECT_EQ(view(1, 1), 22);
    EXPECT_EQ(&view(2, 3), &a(3, 4));
    EXPECT_TRUE(view.has_instance());
    EXPECT_EQ(view.instance_ptr(), &a);

    const Rows before = values(a);
    // Assigning a number fills only the viewed rectangle; every other element must still match the
    // snapshot.
    view = 7.0;
    EXPECT_EQ(values(a), withArea(before, 2, 3, 2, 4, 7.0));
}

// One view shape and what it must clamp to; name selects the ranges built in viewFor and also
// labels failures.
struct ViewCase {
    const char* name;
    int rows, cols;  // the view's dimensions
    double first;    // its element (1, 1) in numbered(5, 5)
};

class MatrixViewShape : public testing::TestWithParam<ViewCase> {};

// Builds the view for a case by name; each Range is a partly or fully bounded chain, and a bare
// number picks a single row or column. Unknown names fall through to the last view, all rows of
// column 5.
MatrixExpression viewFor(Matrix& a, const std::string& name) {
    Range r;
    Range c;
    if (name == "upper end only")
        return a(r <= 2, c <= Range::MAX);
    // 0 <= r <= 100 clamps to rows 1..5 and -3 < c < 2.5 admits only columns 1 and 2, so the view
    // is 5x2 starting at 11.
    if (name == "beyond the matrix")
        return a(0 <= r <= 100, -3 < c < 2.5);
    // 1 < r < 4 admits rows 2 and 3, and 1.5 <= c < 5 admits columns 2 to 4: a 2x3 view starting
    // at a(2, 2) = 22.
    if (name == "exclusive ends")
        return a(1 < r < 4, 1.5 <= c < 5);
    if (name == "rows and one column")
        return a(2 <= r <= 4, 3);
    // Row 5 with columns 3 onward gives a 1x3 view starting at 53.
    if (name == "one row and columns")
        return a(5, 3 <= c);
    return a(Range::MIN <= r <= Range::MAX, c >= 5);
}

TEST_P(MatrixViewShape, RangesAreClampedToTheMatrix) {
    Matrix a = numbered(5, 5);
    const ViewCase v = GetParam();
    const MatrixExpression view = viewFor(a, v.name);
    EXPECT_EQ(view.getRows(), v.rows) << v.name;
    EXPECT_EQ(view.getCols(), v.cols) << v.name;
    EXPECT_EQ(view(1, 1), v.first) << v.name;
}

// Each expected first element is 10 * row + column of the view's top-left cell in a.
INSTANTIATE_TEST_SUITE_P(
    Views, MatrixViewShape,
    testing::Values(ViewCase{"upper end only", 2, 5, 11}, ViewCase{"beyond the matrix", 5, 2, 11},
                    ViewCase{"exclusive ends", 2, 3, 22}, ViewCase{"rows and one column", 3, 1, 23},
                    ViewCase{"one row and columns", 1, 3, 53}, ViewCase{"absent ends", 5, 1, 15}));

// A range that admits no row or column inside the matrix (crossed, past the end, zero or below 1)
// throws from Matrix, with a message naming the dimension that came up empty.
TEST(MatrixView, ViewsSelectingNothingAreRefused) {
    Matrix a = numbered(5, 5);
    Range r;
    Range c;
    expectException([&] { a(6 <= r, c <= 2); }, typeid(Matrix), "FORMAT ERROR",
                    "View selects no row of the matrix.");
    expectException([&] { a(3 <= r <= 2, 1); }, typeid(Matrix), "FORMAT ERROR",
                    "View selects no row of the matrix.");
    expectException([&] { a(0, c <= 2); }, typeid(Matrix), "FORMAT ERROR", "View selects no row of the matrix.");
    expectException([&] { a(r <= 2, 6); }, typeid(Matrix), "FORMAT ERROR",
                    "View selects no column of the matrix.");
    expectException([&] { a(r <= 2, c < 1); }, typeid(Matrix), "FORMAT ERROR",
                    "View selects no column of the matrix.");
    // A default Matrix has no rows, so even ranges that would fit a 5x5 matrix select nothing and
    // the row message is given.
    Matrix empty;
    expectException([&] { empty(r <= 2, c <= 2); }, typeid(Matrix), "FORMAT ERROR",
                    "View selects no row of the matrix.");
}

TEST(MatrixView, ViewOfAViewAddsPositionsAndStaysInside) {
    Matrix a = numbered(5, 5);
    Range r;
    Range c;
    MatrixExpression outer = a(2 <= r <= 5, 2 <= c <= 5);
    // The inner ranges are clamped to the outer view's 4x4 area: rows 2..4 and columns 3..4 of
    // outer, which are a's rows 3..5 and columns 4..5, so inner(1, 1) is a(3, 4) = 34.
    MatrixExpression inner = outer(2 <= r <= 9, 3 <= c);
    EXPECT_EQ(inner.getRows(), 3);
    EXPECT_EQ(inner.getCols(), 2);
    EXPECT_EQ(inner(1, 1), 34);
    EXPECT_EQ(&inner(3, 2), &a(5, 5));
    // Indexing is checked against the inner view's own 3 rows, not against the larger matrix
    // behind it.
    expectException([&] { inner(4, 1); }, typeid(MatrixExpression), "OPERAND ERROR",
                    "Index is out of the matrix.");
    // Clearing inner zeroes a(3, 4), while a(2, 4) lies in outer but outside inner and keeps 24.
    inner = 0.0;
    EXPECT_EQ(a(3, 4), 0);
    EXPECT_EQ(a(2, 4), 24);
}

TEST(MatrixView, AssignmentOfWrongSizeLeavesTheMatrixUnchanged) {
    Matrix a = numbered(5, 5);
    const Rows before = values(a);
    Range r;
    Range c;
    expectException(
        [&] {
            // A 2x2 destination with a 2x3 source; the next source differs in rows instead, so
            // each dimension is checked.
            a(1 <= r <= 2, 1 <= c <= 2) = make({{1, 2, 3}, {4, 5, 6}});
        },
        typeid(MatrixExpression), "EXPRESSION ERROR", "Matrix size did not matched");
    expectException([&] { a(1 <= r <= 2, 1 <= c <= 2) = a(1 <= r <= 3, 1 <= c <= 2); }, typeid(MatrixExpression),
                    "EXPRESSION ERROR", "Matrix size did not matched");
    // Neither refused assignment wrote any element.
    EXPECT_EQ(values(a), before);

    // 4 <= r with no upper end reaches row 5, so this is the bottom-right 2x2 block, and a(5, 4)
    // receives the 3 at the source's (2, 1).
    a(4 <= r, 4 <= c) = make({{1, 2}, {3, 4}});
    EXPECT_EQ(a(5, 4), 3);
    Matrix copy;
    // Assigning a view to a Matrix copies its elements into a matrix of the view's shape.
    copy = a(4 <= r, 4 <= c);
    EXPECT_EQ(values(copy), (Rows{{1, 2}, {3, 4}}));
}

TEST(MatrixView, ProductWithTheDestinationReadsTheOldValues) {
    Matrix a = make({{1, 2}, {3, 4}});
    // Computed in place, a(1, 1) would be overwritten before a(1, 2) reads it; the expected 7, 10,
    // 15, 22 are the product of the old values.
    a = a * a;
    EXPECT_EQ(values(a), (Rows{{7, 10}, {15, 22}}));

    Matrix b = make({{10, 20}, {30, 40}});
    Matrix c = make({{1, 2}, {3, 4}});
    c = b - c;
    EXPECT_EQ(values(c), (Rows{{9, 18}, {27, 36}}));

    Matrix d = make({{1, 2}, {3, 4}});
    // 2d + d*d - d equals d + d*d: for (1, 1), 1 + 7 = 8, and for (2, 2), 4 + 22 = 26.
    d = d * 2.0 + d * d - d;
    EXPECT_EQ(values(d), (Rows{{8, 12}, {18, 26}}));
}

TEST(MatrixView, ViewToViewAssignmentReadsTheOldArea) {
    Matrix a = numbered(3, 3);
    Range r;
    Range c;
    // The source is the old block [22 23; 32 33] doubled, so the top-left becomes [44 46; 64 66]
    // while row 3 and column 3 stay as they were.
    a(1 <= r <= 2, 1 <= c <= 2) = a(2 <= r <= 3, 2 <= c <= 3) * 2.0;
    EXPECT_EQ(values(a), (Rows{{44, 46, 13}, {64, 66, 23}, {31, 32, 33}}));

    // A plain copy between overlapping areas, in the direction that would read
    // already overwritten elements if copied in place.
    Matrix b = numbered(3, 3);
    b(2 <= r <= 3, 2 <= c <= 3) = b(1 <= r <= 2, 1 <= c <= 2);
    // The bottom-right block holds the old top-left [11 12; 21 22] although b(2, 2) is both
    // written and read as a source.
    EXPECT_EQ(values(b), (Rows{{11, 12, 13}, {21, 11, 12}, {31, 21, 22}}));

    Matrix d = numbered(3, 3);
    // Column 2 becomes column 1 plus old column 2: 11 + 12 = 23, 21 + 22 = 43, 31 + 32 = 63.
    d(r <= 3, 2) = d(r <= 3, 1) + d(r <= 3, 2);
    EXPECT_EQ(values(d), (Rows{{11, 23, 13}, {21, 43, 23}, {31, 63, 33}}));
}

TEST(MatrixView, ViewSwapExchangesValues) {
    Matrix a = numbered(3, 3);
    Range r;
    Range c;
    Matrix b = make({{1, 2}, {3, 4}});
    // Swap moves elements both ways between the 2x2 area and b, and works whether the view or the
    // Matrix is the object called.
    a(1 <= r <= 2, 2 <= c <= 3).swap(b);
    EXPECT_EQ(values(a), (Rows{{11, 1, 2}, {21, 3, 4}, {31, 32, 33}}));
    EXPECT_EQ(values(b), (Rows{{12, 13}, {22, 23}}));

    MatrixExpression lower_left = a(2 <= r <= 3, 1 <= c <= 2);
    // lower_left is rows 2..3, columns 1..2 of a after the first swap, [21 3; 31 32]; b takes
    // those and a takes b's [12 13; 22 23] in that area.
    b.swap(lower_left);
    EXPECT_EQ(values(b), (Rows{{21, 3}, {31, 32}}));
    EXPECT_EQ(values(a), (Rows{{11, 1, 2}, {12, 13, 4}, {22, 23, 33}}));

    Matrix wrong(3, 3);
    // A 3x3 partner fails on size; an unallocated one fails with the memory title instead.
    expectException([&] { a(1 <= r <= 2, 2 <= c <= 3).swap(wrong); }, typeid(MatrixExpression), "EXPRESSION ERROR",
                    "Matrix size did not matched");
    Matrix empty;
    expectException([&] { a(1 <= r <= 2, 2 <= c <= 3).swap(empty); }, typeid(MatrixExpression), "NO MEMORY ERROR",
                    "Memory not allocated");
}

TEST(MatrixView, MaskIsAnOperandButNotAnElementSource) {
    Matrix a = make({{1, 2}, {3, 4}});
    // ~a cannot be indexed, yet inside a sum or a plain assignment it contributes a's values, so
    // ~a + a is 2a and a copy of ~a equals a.
    const MatrixExpression mask = ~a;
    expectException([&] { mask(1, 1); }, typeid(MatrixExpression), "NO MEMORY ERROR", "Memory not allocated");
    Matrix sum;
    sum = ~a + a;
    EXPECT_EQ(values(sum), (Rows{{2, 4}, {6, 8}}));
    Matrix copy;
    copy = ~a;
    EXPECT_EQ(values(copy), values(a));
}

TEST(MatrixView, ExpressionsHaveNoElements) {
    Matrix a = make({{1, 2}, {3, 4}});
    const MatrixExpression sum = a + a;
    // An operator node owns no elements, so indexing it and asking for its element pointer both
    // fail with the instance message, and it reports no instance.
    expectException([&] { sum(1, 1); }, typeid(MatrixExpression), "MEMORY ERROR", "No instance.");
    double* base = nullptr;
    double* first = nullptr;
    int stride = 0;
    expectException([&] { sum.get_element_ptr(base, first, stride); }, typeid(MatrixExpression), "MEMORY ERROR",
                    "No instance.");
    EXPECT_FALSE(sum.has_instance());
    EXPECT_EQ(sum.instance_ptr(), nullptr);

    Range r;
    Range c;
    // Viewing an expression and reading an element fails with the memory title rather than the
    // instance one.
    expectException([&] { (a + a)(r <= 1, c <= 1)(1, 1); }, typeid(MatrixExpression), "NO MEMORY ERROR",
                    "Memory not allocated");
    // A number assigned to something without storage: neither title nor message.
    expectException([&] { (a + a) = 1.0; }, typeid(MatrixExpression), "", "");
    // Assigning a matrix to an expression fails with the memory title instead.
    expectException([&] { (a + a) = a; }, typeid(MatrixExpression), "NO MEMORY ERROR", "Memory not allocated");
}

TEST(MatrixView, ViewsCannotBeSlidOrTransposed) {
    Matrix a = numbered(3, 3);
    Range r;
    Range c;
    const Rows before = values(a);
    // Slide and transpose on a view are refused with the memory title; reshape below has its own
    // format message.
    expectException([&] { a(r <= 2, c <= 2).slide(1, 0); }, typeid(MatrixExpression), "NO MEMORY ERROR",
                    "Memory not allocated");
    expectException([&] { a(r <= 2, c <= 2).transpose(); }, typeid(MatrixExpression), "NO MEMORY ERROR",
                    "Memory not allocated");
    const char* const unshaped = "Views and expressions cannot be reshaped: they hold no elements of "
                                 "their own. Copy into a Matrix first.";
    // Every shape with the view's four elements is refused, including its own 2x2, so the refusal
    // does not depend on the element count.
    for (const auto& shape : {std::make_pair(1, 4), std::make_pair(2, 2), std::make_pair(4, 1)})
        expectException([&] { a(r <= 2, c <= 2).reshape(shape.first, shape.second); }, typeid(MatrixExpression),
                        "FORMAT ERROR", unshaped);
    expectException([&] { (a + a).reshape(3, 3); }, typeid(MatrixExpression), "FORMAT ERROR", unshaped);
    // Copying into a Matrix first makes reshape possible; elements are laid out row by row, giving
    // 11, 12, 21, 22, and a itself is unchanged.
    Matrix copy(a(r <= 2, c <= 2));
    EXPECT_EQ(values(copy.reshape(1, 4)), (Rows{{11, 12, 21, 22}}));
    EXPECT_EQ(values(a), before);
}

TEST(MatrixView, SumOfThreeAllocatesAnEmptyDestination) {
    const Matrix a = make({{1, 2}, {3, 4}});
    const Matrix b = make({{10, 20}, {30, 40}});
    const Matrix c = make({{100, 200}, {300, 400}});
    Matrix d;
    // d starts unallocated and receives the 2x2 result.
    d = a + b + c;
    EXPECT_EQ(values(d), (Rows{{111, 222}, {333, 444}}));

    // For (1, 1): 1 - 10 + 2 * 100 - 1 = 190; the scalar terms apply to every element.
    const Matrix e = a - b + c * 2.0 - 1.0;
    EXPECT_EQ(values(e), (Rows{{190, 381}, {572, 763}}));
}

TEST(MatrixView, FailedComputationKeepsTheDestination) {
    const Matrix a = make({{1, 2}, {3, 4}});
    Matrix fresh;
    // Powering by a non-integer throws, and the destination that had no storage still has none
    // afterwards.
    expectException([&] { fresh = a ^ 2.5; }, typeid(Matrix), "EXPRESSION ERROR", "Matrix must powered by int.");
    EXPECT_FALSE(fresh.has_instance());

    Matrix self = make({{1, 2}, {3, 4}});
    // The expression reads self as well; after the throw self keeps its original values.
    expectException([&] { self = (self + self) ^ 2.5; }, typeid(Matrix), "EXPRESSION ERROR",
                    "Matrix must powered by int.");
    EXPECT_EQ(values(self), values(a));
}

TEST(MatrixView, TrackAndCalculateAccumulatesWithSign) {
    const Matrix a = make({{1, 2}, {3, 4}});
    Matrix d = make({{100, 100}, {100, 100}});
    (a * 2.0 + 1.0).track_and_calculate(d, false, false);
    // With both flags false the evaluated 2a + 1 is subtracted from d's contents: 100 - 3 = 97,
    // 100 - 5 = 95, 100 - 7 = 93, 100 - 9 = 91.
    EXPECT_EQ(values(d), (Rows{{97, 95}, {93, 91}}));
    // A plain Matrix given the first flag true throws the system error.
    expectException([&] { a.track_and_calculate(d, true, false); }, typeid(Matrix), "SYSTEM EXPRESSION ERROR",
                    "Please notify this error to developers");

    int product_count = 0;
    int other_count = 0;
    const Matrix b = make({{1, 0}, {0, 1}});
    // An expression lives until the end of the statement that builds it.
    EXPECT_TRUE((a * b + a).track_self(&b, product_count, other_count, false));
    // b occurs once, as an operand of the product, and is reported in product_count; other_count
    // stays 0.
    EXPECT_EQ(product_count, 1);
    EXPECT_EQ(other_count, 0);
    // d is not an operand, so the search returns false.
    EXPECT_FALSE((a * b + a).track_self(&d, product_count, other_count, false));
}

// Which of the three MatrixExpression constructors accept a kind: the view constructor with two
// ranges, the two-matrix one, and the matrix-and-number one.
struct KindCase {
    Matrix::OPERAND kind;
    bool view, two_matrices, matrix_and_number;
};

class MatrixExpressionKind : public testing::TestWithParam<KindCase> {};

TEST_P(MatrixExpressionKind, ConstructorsAcceptOnlyTheirKinds) {
    const KindCase k = GetParam();
    Matrix a(2, 2);
    Range r;
    Range c;
    // Ranges start as the open interval (2, 3), which admits no whole number; these make each
    // cover the whole 2x2 matrix, so only the kind decides acceptance.
    r <= Range::MAX;
    c <= Range::MAX;
    auto check = [&](bool accepted, const std::function<void()>& build) {
        if (accepted)
            EXPECT_NO_THROW(build()) << k.kind;
        else
            expectException(build, typeid(MatrixExpression), "EXPRESSION ERROR", "Operad format was failed.");
    };
    check(k.view, [&] { MatrixExpression(2, 2, a, r, c, k.kind); });
    check(k.two_matrices, [&] { MatrixExpression(2, 2, a, a, k.kind); });
    check(k.matrix_and_number, [&] { MatrixExpression(2, 2, a, 2.0, k.kind); });
}

// RANGE and MASK suit only the view constructor, the binary matrix kinds only the two-matrix one,
// the scalar and power kinds only the matrix-and-number one, and NONE, MATRIX and WAVE none of
// them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MatrixExpressionKind,
    testing::Values(
        KindCase{Matrix::NONE, false, false, false}, KindCase{Matrix::MATRIX, false, false, false},
        KindCase{Matrix::RANGE, true, false, false}, KindCase{Matrix::PLUS, false, true, false},
        KindCase{Matrix::MINUS, false, true, false}, KindCase{Matrix::MULTIPLY, false, true, false},
        KindCase{Matrix::DIVIDE, false, true, false}, KindCase{Matrix::PLUS_SCALAR, false, false, true},
        KindCase{Matrix::MINUS_SCALAR, false, false, true}, KindCase{Matrix::MULTIPLY_SCALAR, false, false, true},
        KindCase{Matrix::DIVIDE_SCALAR, false, false, true},
        KindCase{Matrix::MULTIPLY_ELEMENTS, false, true, false}, KindCase{Matrix::POWER, false, false, true},
        KindCase{Matrix::POWER_ELEMENTS, false, false, true}, KindCase{Matrix::WAVE, false, false, false},
        KindCase{Matrix::MASK, true, false, false}));

TEST(MatrixView, KindsWithoutARuleAddNothing) {
    const Matrix a = make({{1, 2}, {3, 4}});
    Matrix d = make({{5, 5}, {5, 5}});
    // The 5s in d are not kept and no quotient appears: assigning a DIVIDE node leaves every
    // element 0.
    d = MatrixExpression(2, 2, a, a, Matrix::DIVIDE);
    EXPECT_EQ(values(d), (Rows{{0, 0}, {0, 0}}));
}

TEST(MatrixView, TraceNamesEveryNodeWithoutReadingPastItsTable) {
    const Matrix a(2, 2);
    const Matrix b(2, 2);
    testing::internal::CaptureStdout();
    ((~a) * b + a * 2.0).track(0);
    const std::string out = testing::internal::GetCapturedStdout();
    auto addr = [](const void* p) {
        std::ostringstream s;
        s << p;
        return s.str();
    };
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line))
        got.push_back(line);
    // Seven lines, for four operator nodes and three matrix leaves, each indented one space per
    // level of depth and printed depth first from the root sum.
    ASSERT_EQ(got.size(), 7u) << out;
    // Operator lines are compared only by their leading characters, since what follows is not
    // checked; leaf lines must match exactly, with dimensions and address.
    EXPECT_EQ(got[0].substr(0, 11), "Matrix op+:");
    EXPECT_EQ(got[1].substr(0, 11), " Matrix op.");
    EXPECT_EQ(got[2].substr(0, 12), "  Matrix op~");
    EXPECT_EQ(got[3], "   Matrix 2*2:" + addr(&a));
    EXPECT_EQ(got[4], "  Matrix 2*2:" + addr(&b));
    EXPECT_EQ(got[5].substr(0, 11), " Matrix op*");
    EXPECT_EQ(got[6], "  Matrix 2*2:" + addr(&a));
    EXPECT_STREQ(MatrixExpression::OPERAND_SYMBOL, "NS+-*/+-*/");
}
