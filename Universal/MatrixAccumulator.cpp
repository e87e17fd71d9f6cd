#include "MatrixAccumulator.h"

#include "Exception.h"
#include "Matrix.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace Fovix {

// One element-wise term. The sign is folded into x where that is exact: negating
// a product or a quotient only flips its sign bit, so d + (-x) * a == d - x * a.
struct MatrixAccumulator::Term {
    enum Kind { SCALAR, ADD, SUBTRACT, SCALED, DIVIDED, PRODUCT, PRODUCT_SUBTRACT, POWER, POWER_SUBTRACT };
    Kind kind;
    double x;
    const double* a;
    int a_stride;
    const double* b;
    int b_stride;
};

namespace {

// The destination is worked on in pieces of at most BLOCK elements of one row,
// small enough to stay in the first-level cache while every term passes over it.
// Full pieces have a fixed length, which lets the compiler vectorise the loops.
// An operand is either apart from the destination or the very same elements, so
// iterations never depend on each other (ivdep).
constexpr int BLOCK = 256;

struct FullBlock {
    static constexpr int length(int) { return BLOCK; }
};
struct PartBlock {
    static int length(int n) { return n; }
};

template <class Piece>
void addScalar(double* d, double x, int n)
{
    const int m = Piece::length(n);
#pragma GCC ivdep
    for (int j = 0; j < m; ++j)
        d[j] += x;
}

template <class Piece>
void addElements(double* d, const double* a, int n)
{
    const int m = Piece::length(n);
#pragma GCC ivdep
    for (int j = 0; j < m; ++j)
        d[j] += a[j];
}

template <class Piece>
void subtractElements(double* d, const double* a, int n)
{
    const int m = Piece::length(n);
#pragma GCC ivdep
    for (int j = 0; j < m; ++j)
        d[j] -= a[j];
}

template <class Piece>
void addScaled(double* d, const double* a, double x, int n)
{
    const int m = Piece::length(n);
#pragma GCC ivdep
    for (int j = 0; j < m; ++j)
        d[j] += x * a[j];
}

template <class Piece>
void addDivided(double* d, const double* a, double x, int n)
{
    const int m = Piece::length(n);
#pragma GCC ivdep
    for (int j = 0; j < m; ++j)
        d[j] += a[j] / x;
}

template <class Piece>
void addProducts(double* d, const double* a, const double* b, int n)
{
    const int m = Piece::length(n);
#pragma GCC ivdep
    for (int j = 0; j < m; ++j)
        d[j] += a[j] * b[j];
}

template <class Piece>
void subtractProducts(double* d, const double* a, const double* b, int n)
{
    const int m = Piece::length(n);
#pragma GCC ivdep
    for (int j = 0; j < m; ++j)
        d[j] -= a[j] * b[j];
}

void addPowers(double* d, const double* a, double p, int n)
{
    for (int j = 0; j < n; ++j)
        d[j] += std::pow(a[j], p);
}

void subtractPowers(double* d, const double* a, double p, int n)
{
    for (int j = 0; j < n; ++j)
        d[j] -= std::pow(a[j], p);
}

} // namespace

MatrixAccumulator::MatrixAccumulator(Matrix& target, bool fresh)
    : target_(target), fresh_(fresh), first_(nullptr), stride_(0)
{
    double* base = nullptr;
    target.get_element_ptr(base, first_, stride_);
}

MatrixAccumulator::~MatrixAccumulator() = default;

const double* MatrixAccumulator::readable(const Matrix& a, int& stride)
{
    if (!a.check_size_equal(target_))
        throw Exception(typeid(target_), "EXPRESSION ERROR", "Matrix size did not matched");
    double* base = nullptr;
    double* first = nullptr;
    a.get_element_ptr(base, first, stride);

    double* target_base = nullptr;
    double* target_first = nullptr;
    int target_stride = 0;
    target_.get_element_ptr(target_base, target_first, target_stride);
    if (base == target_base && first != target_first) {
        // Another area of the destination's own matrix: read it before anything is written.
        const Matrix& copy = keep(std::unique_ptr<Matrix>(new Matrix(a)));
        copy.get_element_ptr(base, first, stride);
    }
    return first;
}

const Matrix& MatrixAccumulator::keep(std::unique_ptr<Matrix> temporary)
{
    temporaries_.push_back(std::move(temporary));
    return *temporaries_.back();
}

void MatrixAccumulator::push(const Term& term)
{
    pending_.push_back(term);
}

void MatrixAccumulator::add(double x, bool sign)
{
    push(Term{Term::SCALAR, sign ? x : -x, nullptr, 0, nullptr, 0});
}

void MatrixAccumulator::add(const Matrix& a, bool sign)
{
    Term t{sign ? Term::ADD : Term::SUBTRACT, 0.0, nullptr, 0, nullptr, 0};
    t.a = readable(a, t.a_stride);
    push(t);
}

void MatrixAccumulator::mul(const Matrix& a, double x, bool sign)
{
    Term t{Term::SCALED, sign ? x : -x, nullptr, 0, nullptr, 0};
    t.a = readable(a, t.a_stride);
    push(t);
}

void MatrixAccumulator::div(const Matrix& a, double x, bool sign)
{
    Term t{Term::DIVIDED, sign ? x : -x, nullptr, 0, nullptr, 0};
    t.a = readable(a, t.a_stride);
    push(t);
}

void MatrixAccumulator::mulElements(const Matrix& a, const Matrix& b, bool sign)
{
    Term t{sign ? Term::PRODUCT : Term::PRODUCT_SUBTRACT, 0.0, nullptr, 0, nullptr, 0};
    t.a = readable(a, t.a_stride);
    t.b = readable(b, t.b_stride);
    push(t);
}

void MatrixAccumulator::powElements(const Matrix& a, double p, bool sign)
{
    Term t{sign ? Term::POWER : Term::POWER_SUBTRACT, p, nullptr, 0, nullptr, 0};
    t.a = readable(a, t.a_stride);
    push(t);
}

Matrix& MatrixAccumulator::target()
{
    flush();
    if (fresh_) {
        target_.substitute(0.0);
        fresh_ = false;
    }
    return target_;
}

void MatrixAccumulator::finish()
{
    target();
}

void MatrixAccumulator::flush()
{
    if (pending_.empty())
        return;
    const int rows = target_.getRows();
    const int cols = target_.getCols();
    for (int i = 0; i < rows; ++i) {
        double* d_row = first_ + static_cast<long>(i) * stride_;
        for (int c = 0; c < cols; c += BLOCK) {
            const int n = std::min(BLOCK, cols - c);
            double* d = d_row + c;
            if (fresh_)
                std::fill_n(d, n, 0.0);
            for (const Term& t : pending_) {
                const double* a = t.a ? t.a + static_cast<long>(i) * t.a_stride + c : nullptr;
                const double* b = t.b ? t.b + static_cast<long>(i) * t.b_stride + c : nullptr;
                const bool full = n == BLOCK;
                switch (t.kind) {
                case Term::SCALAR:
                    full ? addScalar<FullBlock>(d, t.x, n) : addScalar<PartBlock>(d, t.x, n);
                    break;
                case Term::ADD:
                    full ? addElements<FullBlock>(d, a, n) : addElements<PartBlock>(d, a, n);
                    break;
                case Term::SUBTRACT:
                    full ? subtractElements<FullBlock>(d, a, n) : subtractElements<PartBlock>(d, a, n);
                    break;
                case Term::SCALED:
                    full ? addScaled<FullBlock>(d, a, t.x, n) : addScaled<PartBlock>(d, a, t.x, n);
                    break;
                case Term::DIVIDED:
                    full ? addDivided<FullBlock>(d, a, t.x, n) : addDivided<PartBlock>(d, a, t.x, n);
                    break;
                case Term::PRODUCT:
                    full ? addProducts<FullBlock>(d, a, b, n) : addProducts<PartBlock>(d, a, b, n);
                    break;
                case Term::PRODUCT_SUBTRACT:
                    full ? subtractProducts<FullBlock>(d, a, b, n)
                         : subtractProducts<PartBlock>(d, a, b, n);
                    break;
                case Term::POWER:
                    addPowers(d, a, t.x, n);
                    break;
                case Term::POWER_SUBTRACT:
                    subtractPowers(d, a, t.x, n);
                    break;
                }
            }
        }
    }
    fresh_ = false;
    pending_.clear();
    temporaries_.clear();
}

} // namespace Fovix
