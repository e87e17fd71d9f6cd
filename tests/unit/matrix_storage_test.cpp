/*
 * Checks how Fovix::Matrix holds its data: an unallocated state that refuses access, one-based
 * row-major storage with a row stride, and shape validation that rejects non-positive or oversized
 * sizes. It also covers set, which allocates only when empty, assignment that allocates once and
 * then requires equal sizes, deep copies, release, swap, reshape, range-built matrices,
 * reductions, stream output and the track printout. Element values are read with values() and
 * make() from the support header. Errors are checked with expectException by type, category and
 * message.
 */
#include "Matrix.h"
#include "Range.h"

#include "matrix_test_support.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace Fovix;
using namespace MatrixTest;

TEST(MatrixStorage, EmptyMatrixHasNoStorageAndRefusesAccess) {
    Matrix m;
    EXPECT_EQ(m.getRows(), 0);
    EXPECT_EQ(m.getCols(), 0);
    EXPECT_FALSE(m.has_instance());
    EXPECT_EQ(m.instance_ptr(), nullptr);
    // Reading an element of an empty matrix is an operand error, while filling it or asking for
    // its pointers is a memory error.
    expectException([&] { m(1, 1); }, typeid(Matrix), "OPERAND ERROR", "This operated matrix has no instance");
    expectException([&] { m = 5.0; }, typeid(Matrix), "NO MEMORY ERROR", "Memory not allocated");
    double* base = nullptr;
    double* first = nullptr;
    int stride = 0;
    expectException([&] { m.get_element_ptr(base, first, stride); }, typeid(Matrix), "NO MEMORY ERROR",
                    "Memory not allocated");
}

TEST(MatrixStorage, NewMatrixIsZeroRowMajorAndOneBased) {
    Matrix m(2, 3);
    EXPECT_EQ(values(m), (Rows{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_TRUE(m.has_instance());
    EXPECT_EQ(m.instance_ptr(), &m);

    double* base = nullptr;
    double* first = nullptr;
    int stride = 0;
    // For a whole matrix, `first` equals `base` and the stride is the column count. Element (2, 3)
    // is at offset (2−1)·3 + (3−1) = 5.
    m.get_element_ptr(base, first, stride);
    EXPECT_EQ(base, first);
    EXPECT_EQ(stride, 3);
    EXPECT_EQ(&m(2, 3), first + 5);
    // Each row begins right after the previous row ends.
    EXPECT_EQ(&m(2, 1), &m(1, 3) + 1);
}

TEST(MatrixStorage, ElementAccessOutsideTheMatrixIsRefused) {
    Matrix m(2, 3);
    // Both indices are checked on both sides: 0 is too small and anything past the row or column
    // count is too large.
    for (auto index : {std::make_pair(0, 1), std::make_pair(1, 0), std::make_pair(3, 1), std::make_pair(1, 4),
                       std::make_pair(-1, -1)})
        expectException([&] { m(index.first, index.second); }, typeid(Matrix), "OPERAND ERROR",
                        "Index is out of the matrix.");
}

struct BadShape {
    int rows;
    int cols;
    const char* message;
};

class MatrixBadShape : public testing::TestWithParam<BadShape> {};

TEST_P(MatrixBadShape, ConstructionIsRefusedWithFormatError) {
    const BadShape shape = GetParam();
    // The constructor and set_roughly apply the same checks, and a refused set_roughly leaves the
    // matrix unallocated.
    expectException([&] { Matrix m(shape.rows, shape.cols); }, typeid(Matrix), "FORMAT ERROR", shape.message);
    Matrix empty;
    expectException([&] { empty.set_roughly(shape.rows, shape.cols); }, typeid(Matrix), "FORMAT ERROR",
                    shape.message);
    EXPECT_FALSE(empty.has_instance());
}

// Rows are checked before columns, so {0, 0} reports rows. 100000 x 100000 is 1e10 elements, which
// is past the largest int.
INSTANTIATE_TEST_SUITE_P(Shapes, MatrixBadShape,
                         testing::Values(BadShape{0, 3, "Number of rows must be positive integer."},
                                         BadShape{0, 0, "Number of rows must be positive integer."},
                                         BadShape{-2, 5, "Number of rows must be positive integer."},
                                         BadShape{2, 0, "Number of columns must be positive integer."},
                                         BadShape{2, -1, "Number of columns must be positive integer."},
                                         BadShape{100000, 100000, "Number of elements is too large."}));

TEST(MatrixStorage, SetOnExistingStorageChangesNothing) {
    Matrix m = make({{1, 2, 3}, {4, 5, 6}});
    // Once storage exists, set ignores new sizes, even invalid ones.
    m.set(4, 4);
    m.set(0, 0);
    EXPECT_EQ(values(m), (Rows{{1, 2, 3}, {4, 5, 6}}));
}

TEST(MatrixStorage, AssignmentAllocatesOnceThenDemandsEqualSize) {
    const Matrix source = make({{1, 2, 3}, {4, 5, 6}});
    Matrix empty;
    // Assigning to an empty matrix allocates separate storage, so the two addresses differ.
    empty = source;
    EXPECT_EQ(values(empty), values(source));
    EXPECT_NE(&empty(1, 1), &source(1, 1));

    Matrix other = make({{9, 9}, {9, 9}, {9, 9}});
    // A matrix that is already allocated accepts only a source of the same shape; a refused
    // assignment leaves it unchanged.
    expectException([&] { other = source; }, typeid(Matrix), "EXPRESSION ERROR", "Matrix size did not matched");
    EXPECT_EQ(values(other), (Rows{{9, 9}, {9, 9}, {9, 9}}));

    other = 2.5;
    EXPECT_EQ(values(other), (Rows{{2.5, 2.5}, {2.5, 2.5}, {2.5, 2.5}}));
    // Self-assignment keeps the values.
    other = other;
    EXPECT_EQ(other(3, 2), 2.5);
}

TEST(MatrixStorage, CopyIsDeepAndEmptyCopyIsRefused) {
    Matrix original = make({{1, 2}, {3, 4}});
    Matrix copy(original);
    copy(1, 1) = 100;
    EXPECT_EQ(original(1, 1), 1);

    const Matrix empty;
    // Copying an empty matrix fails on its zero row count.
    expectException([&] { Matrix bad(empty); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of rows must be positive integer.");
}

TEST(MatrixStorage, ReleaseFreesAndEmpties) {
    Matrix m(3, 3);
    m.release();
    EXPECT_FALSE(m.has_instance());
    EXPECT_EQ(m.getRows(), 0);
    EXPECT_EQ(m.getCols(), 0);
    // destroy after release is accepted, and a later set allocates zero-filled storage again.
    m.destroy();
    m.set(1, 2);
    EXPECT_EQ(values(m), (Rows{{0, 0}}));
}

TEST(MatrixStorage, TraceMaxAndMin) {
    EXPECT_EQ(make({{1, 2}, {3, 4}}).trace(), 5);
    const Matrix wide(2, 3);
    // A trace needs a square matrix.
    expectException([&] { wide.trace(); }, typeid(Matrix), "EXPRESSION ERROR", "Matrix size did not matched");
    const Matrix m = make({{1, 5}, {3, 2}});
    EXPECT_EQ(m.max(), 5);
    EXPECT_EQ(m.min(), 1);
    // All-negative values check that max and min come from the elements themselves: the maximum
    // here is −1.
    const Matrix negative = make({{-3, -7, -1}});
    EXPECT_EQ(negative.max(), -1);
    EXPECT_EQ(negative.min(), -7);
}

TEST(MatrixStorage, StreamWritesTabSeparatedRows) {
    std::ostringstream out;
    out << make({{1, 2}, {3, 4}});
    // Each element is followed by a tab and each row ends with a newline.
    EXPECT_EQ(out.str(), "1\t2\t\n3\t4\t\n");

    std::ostringstream formatted;
    formatted.setf(std::ios::fixed);
    formatted.precision(2);
    // The stream's own fixed and precision settings apply to every element.
    formatted << make({{0.5, -1}});
    EXPECT_EQ(formatted.str(), "0.50\t-1.00\t\n");

    std::ostringstream nothing;
    // An empty matrix writes nothing.
    nothing << Matrix();
    EXPECT_EQ(nothing.str(), "");
}

TEST(MatrixStorage, SwapExchangesStorageAndDimensions) {
    Matrix a = make({{1, 2, 3}, {4, 5, 6}});
    Matrix b = numbered(4, 4);
    const double* a_storage = &a(1, 1);
    a.swap(b);
    EXPECT_EQ(values(a), values(numbered(4, 4)));
    EXPECT_EQ(values(b), (Rows{{1, 2, 3}, {4, 5, 6}}));
    // swap exchanges storage without copying: b now owns a's old element address.
    EXPECT_EQ(&b(1, 1), a_storage);

    Matrix empty;
    // An empty matrix on either side is refused.
    expectException([&] { a.swap(empty); }, typeid(Matrix), "NO MEMORY ERROR", "Memory not allocated");
    expectException([&] { empty.swap(a); }, typeid(Matrix), "NO MEMORY ERROR", "Memory not allocated");
}

TEST(MatrixStorage, ReshapeKeepsTheElementSequence) {
    Matrix m = make({{1, 2, 3}, {4, 5, 6}});
    // The row-major element order is kept and only the dimensions change.
    m.reshape(3, 2);
    EXPECT_EQ(values(m), (Rows{{1, 2}, {3, 4}, {5, 6}}));
    m.reshape(1, 6);
    EXPECT_EQ(values(m), (Rows{{1, 2, 3, 4, 5, 6}}));

    expectException([&] { m.reshape(4, 2); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of elements must not change when reshaped.");
    // Positivity is checked before the element count, since 0x6 would also change the count. The
    // refused calls leave the matrix at 1x6.
    expectException([&] { m.reshape(0, 6); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of rows must be positive integer.");
    expectException([&] { m.reshape(6, -1); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of columns must be positive integer.");
    EXPECT_EQ(m.getRows(), 1);
    EXPECT_EQ(m.getCols(), 6);

    Matrix empty;
    // For an empty matrix the count test fails first: 1x1 is not its 0 elements.
    expectException([&] { empty.reshape(1, 1); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of elements must not change when reshaped.");
}

TEST(MatrixStorage, SetFromRangesSumsRowAndColumnValues) {
    Range rows;
    Range cols;
    Matrix m;
    // Element (i, j) is row value + column value. The number of samples is (upper − lower) / step,
    // so 0..3 with step 1 gives the rows 0, 1 and 2.
    m.set(0 <= rows <= 3, 1.0, 0 <= cols <= 2, 1.0);
    EXPECT_EQ(values(m), (Rows{{0, 1}, {1, 2}, {2, 3}}));

    Matrix half;
    half.set(0 <= rows <= 3, 0.5, 0 <= cols <= 2, 1.0);
    // Step 0.5 over 0..3 gives 6 rows: 0, 0.5, …, 2.5. So (6, 2) = 2.5 + 1.
    EXPECT_EQ(half.getRows(), 6);
    EXPECT_EQ(half(6, 2), 2.5 + 1.0);

    // Open or closed ends play no part; the upper bound is not a sample.
    Matrix open;
    // Rows are 0 and 1. Columns run from 10 in steps of 0.25 and hold four samples, the last being
    // 10.75.
    open.set(0 < rows < 2, 1.0, 10 < cols < 11, 0.25);
    EXPECT_EQ(values(open), (Rows{{10, 10.25, 10.5, 10.75}, {11, 11.25, 11.5, 11.75}}));

    // Existing storage is kept, but the ranges are still read.
    m.set(0 <= rows <= 9, 1.0, 0 <= cols <= 9, 1.0);
    EXPECT_EQ(m.getRows(), 3);
    try {
        // A range with no upper end throws the bare Range::_MINMAX value, not a Fovix exception.
        m.set(0 <= rows, 1.0, 0 <= cols <= 2, 1.0);
        ADD_FAILURE() << "an absent end must be thrown";
    } catch (Range::_MINMAX kind) {
        EXPECT_EQ(kind, Range::MAX);
    }
}

TEST(MatrixStorage, SetFromRangesRefusesEmptyAndDegenerateSteps) {
    Range rows;
    Range cols;
    Matrix m;
    expectException([&] { m.set(3 <= rows <= 0, 1.0, 0 <= cols <= 2, 1.0); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of rows must be positive integer.");
    // A zero step is reported as a count that is too large.
    expectException([&] { m.set(0 <= rows <= 3, 0.0, 0 <= cols <= 2, 1.0); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of elements is too large.");
    // An empty span is reported before a zero step.
    expectException([&] { m.set(0 <= rows <= 0, 0.0, 0 <= cols <= 2, 1.0); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of rows must be positive integer.");
    // 0..0.5 with step 1 holds no whole step, so there are no columns.
    expectException([&] { m.set(0 <= rows <= 3, 1.0, 0 <= cols <= 0.5, 1.0); }, typeid(Matrix), "FORMAT ERROR",
                    "Number of columns must be positive integer.");
    EXPECT_FALSE(m.has_instance());
}

TEST(MatrixStorage, TrackWritesDimensionsAndAddress) {
    const Matrix m(2, 3);
    testing::internal::CaptureStdout();
    // With argument 2 the line starts with two spaces, followed by the dimensions and the object's
    // address.
    m.track(2);
    const std::string line = testing::internal::GetCapturedStdout();
    std::ostringstream expected;
    expected << "  Matrix 2*3:" << static_cast<const void*>(&m) << "\n";
    EXPECT_EQ(line, expected.str());
}
