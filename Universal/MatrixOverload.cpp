/*
 * Element-wise mathematical functions of matrices. Each works on a copy of its argument, leaving
 * the argument unchanged. max and min take b by value, overwrite the elements where a's element
 * wins the comparison and return it. An argument without its own instance is first turned into a
 * plain matrix so that its elements can be read.
 */
#include "MatrixOverload.h"

#include "Exception.h"

#include <cmath>
#include <typeinfo>

namespace Fovix {
namespace MatrixOverload {

namespace {

Matrix applied(const Matrix& m, double (*f)(double)) {
    Matrix result(m);
    result.each(f);
    return result;
}

// b(i, j) becomes a(i, j) wherever a(i, j) wins the comparison.
template <class Wins>
Matrix choose(const Matrix& a, Matrix b, Wins wins) {
    if (!a.check_size_equal(b))
        throw Exception(typeid(Matrix), "EXPRESSION ERROR", "Matrix size did not matched");
    // computed stays empty when a already has its own elements; otherwise it holds a computed copy
    // for reading.
    const Matrix computed = a.has_instance() ? Matrix() : Matrix(a);
    const Matrix::elem_ptr from(a.has_instance() ? a : computed);
    const Matrix::elem_ptr to(b);
    for (int i = 0; i < to.rows; ++i) {
        const double* x = from.row(i);
        double* y = to.row(i);
        for (int j = 0; j < to.cols; ++j)
            if (wins(x[j], y[j]))
                y[j] = x[j];
    }
    // A comparison with NaN is false, so b keeps its element. max(NaN, 1) gives 1, while max(1,
    // NaN) gives NaN.
    return b;
}

}  // namespace

Matrix sin(const Matrix& m) {
    // Captureless lambdas convert to the plain function pointer that each() takes.
    return applied(m, [](double x) { return std::sin(x); });
}

Matrix cos(const Matrix& m) {
    return applied(m, [](double x) { return std::cos(x); });
}

Matrix tan(const Matrix& m) {
    return applied(m, [](double x) { return std::tan(x); });
}

Matrix exp(const Matrix& m) {
    return applied(m, [](double x) { return std::exp(x); });
}

Matrix sqrt(const Matrix& m) {
    return applied(m, [](double x) { return std::sqrt(x); });
}

Matrix pow(const Matrix& m, double p) {
    Matrix result(m);
    // each() passes p as the second argument of every call, so every element x becomes pow(x, p).
    result.each([](double x, double y) { return std::pow(x, y); }, p);
    return result;
}

Matrix max(const Matrix& a, Matrix b) {
    return choose(a, std::move(b), [](double x, double y) { return x > y; });
}

Matrix min(const Matrix& a, Matrix b) {
    return choose(a, std::move(b), [](double x, double y) { return x < y; });
}

}  // namespace MatrixOverload
}  // namespace Fovix
