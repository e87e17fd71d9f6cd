#ifndef FOVIX_MATRIX_TEST_SUPPORT_H
#define FOVIX_MATRIX_TEST_SUPPORT_H

#include "Exception.h"
#include "Matrix.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

namespace MatrixTest {

using FovixTest::expectException;
using Rows = std::vector<std::vector<double>>;

// A plain matrix with the given rows.
inline Fovix::Matrix make(const Rows& values) {
    Fovix::Matrix m(static_cast<int>(values.size()), static_cast<int>(values.front().size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < values[i].size(); ++j)
            m(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = values[i][j];
    return m;
}

// Element (i, j) = 10 i + j: every element tells where it came from.
inline Fovix::Matrix numbered(int rows, int cols) {
    Fovix::Matrix m(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            m(i, j) = 10 * i + j;
    return m;
}

// The elements of a matrix or view, read row by row.
inline Rows values(const Fovix::Matrix& m) {
    Rows out(m.getRows(), std::vector<double>(m.getCols()));
    for (int i = 1; i <= m.getRows(); ++i)
        for (int j = 1; j <= m.getCols(); ++j)
            out[i - 1][j - 1] = m(i, j);
    return out;
}

// Runs `action`, which must throw a Fovix::Exception of the given type and texts.
// The operators' exceptions carry a message alone.
inline void expectMessage(const std::function<void()>& action, const std::string& message) {
    expectException(action, typeid(Fovix::Exception), "", message);
}

}  // namespace MatrixTest

#endif
