#include "Internal/MatrixAccumulator.h"

#include "Exception.h"
#include "Matrix.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace Fovix {

// The term forms give exactly the values of d +- x * a, d +- a / x, d +- a * b
// and d +- a^x: multiplying by +-1 and negating a product or quotient are exact,
// and d - y is by definition d + (-y).

namespace {

// The destination is worked on in pieces of at most BLOCK elements of one row,
// small enough to stay in the first-level cache while every term passes over it.
// Up to four consecutive linear terms are applied in one pass, each element
// taking them in order. The first pass over a fresh destination starts from 0
// instead of reading it.
constexpr int BLOCK = 1024;

struct Ones {
    double value[BLOCK];
    constexpr Ones() : value() {
        for (double& v : value)
            v = 1.0;
    }
};
constexpr Ones ONES;

// Calls element(j) for j = 0 ... n - 1. Runs of eight have a fixed length, which
// lets the compiler vectorise them. An operand is either apart from the
// destination or the very same elements, so elements never depend on each
// other (ivdep).
template <class Element>
inline void forEach(int n, Element element) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
#if defined(__clang__)
#pragma clang loop vectorize(assume_safety)
#else
#pragma GCC ivdep
#endif
        for (int k = 0; k < 8; ++k)
            element(j + k);
    }
    for (; j < n; ++j)
        element(j);
}

template <bool Fresh>
void linear1(double* d, int n, double x0, const double* a0) {
    forEach(n, [=](int j) { d[j] = (Fresh ? 0.0 : d[j]) + x0 * a0[j]; });
}

template <bool Fresh>
void linear2(double* d, int n, double x0, const double* a0, double x1, const double* a1) {
    forEach(n, [=](int j) { d[j] = ((Fresh ? 0.0 : d[j]) + x0 * a0[j]) + x1 * a1[j]; });
}

template <bool Fresh>
void linear3(double* d, int n, double x0, const double* a0, double x1, const double* a1, double x2,
             const double* a2) {
    forEach(n, [=](int j) { d[j] = (((Fresh ? 0.0 : d[j]) + x0 * a0[j]) + x1 * a1[j]) + x2 * a2[j]; });
}

template <bool Fresh>
void linear4(double* d, int n, double x0, const double* a0, double x1, const double* a1, double x2,
             const double* a2, double x3, const double* a3) {
    forEach(n,
            [=](int j) { d[j] = ((((Fresh ? 0.0 : d[j]) + x0 * a0[j]) + x1 * a1[j]) + x2 * a2[j]) + x3 * a3[j]; });
}

template <bool Fresh>
void divided(double* d, int n, double x, const double* a) {
    forEach(n, [=](int j) { d[j] = (Fresh ? 0.0 : d[j]) + a[j] / x; });
}

template <bool Fresh>
void product(double* d, int n, double s, const double* a, const double* b) {
    forEach(n, [=](int j) { d[j] = (Fresh ? 0.0 : d[j]) + (s * a[j]) * b[j]; });
}

template <bool Fresh>
void power(double* d, int n, double s, double p, const double* a) {
    for (int j = 0; j < n; ++j)
        d[j] = (Fresh ? 0.0 : d[j]) + s * std::pow(a[j], p);
}

// The operand rows of one piece: row i, columns from c.
struct PieceOperands {
    const double* a;
    const double* b;
};

PieceOperands operandsOf(const MatrixAccumulator::Term& t, int i, int c) {
    PieceOperands p{nullptr, nullptr};
    p.a = t.broadcast ? t.a : t.a + static_cast<long>(i) * t.a_stride + c;
    if (t.b)
        p.b = t.b + static_cast<long>(i) * t.b_stride + c;
    return p;
}

// Applies `count` (1 to 4) consecutive linear terms to one piece.
template <bool Fresh>
void applyLinear(double* d, int n, const MatrixAccumulator::Term* t, int count, int i, int c) {
    const double* a[4];
    for (int k = 0; k < count; ++k)
        a[k] = operandsOf(t[k], i, c).a;
    switch (count) {
    case 1: linear1<Fresh>(d, n, t[0].x, a[0]); break;
    case 2: linear2<Fresh>(d, n, t[0].x, a[0], t[1].x, a[1]); break;
    case 3: linear3<Fresh>(d, n, t[0].x, a[0], t[1].x, a[1], t[2].x, a[2]); break;
    default: linear4<Fresh>(d, n, t[0].x, a[0], t[1].x, a[1], t[2].x, a[2], t[3].x, a[3]); break;
    }
}

// Applies one term that is not linear to one piece.
template <bool Fresh>
void applyOther(double* d, int n, const MatrixAccumulator::Term& t, int i, int c) {
    const PieceOperands p = operandsOf(t, i, c);
    switch (t.kind) {
    case MatrixAccumulator::Term::DIVIDED: divided<Fresh>(d, n, t.x, p.a); break;
    case MatrixAccumulator::Term::PRODUCT: product<Fresh>(d, n, t.s, p.a, p.b); break;
    case MatrixAccumulator::Term::POWER: power<Fresh>(d, n, t.s, t.x, p.a); break;
    case MatrixAccumulator::Term::LINEAR: break;
    }
}

// Applies every term, in order, to one piece of n elements at row i, column c.
void applyTerms(double* d, int n, bool fresh, const MatrixAccumulator::Term* terms, int count, int i, int c) {
    for (int k = 0; k < count;) {
        if (terms[k].kind == MatrixAccumulator::Term::LINEAR) {
            int group = 1;
            while (group < 4 && k + group < count && terms[k + group].kind == MatrixAccumulator::Term::LINEAR)
                ++group;
            if (fresh)
                applyLinear<true>(d, n, &terms[k], group, i, c);
            else
                applyLinear<false>(d, n, &terms[k], group, i, c);
            k += group;
        } else {
            if (fresh)
                applyOther<true>(d, n, terms[k], i, c);
            else
                applyOther<false>(d, n, terms[k], i, c);
            ++k;
        }
        fresh = false;
    }
}

}  // namespace

MatrixAccumulator::MatrixAccumulator(Matrix& target, bool fresh)
    : target_(target), fresh_(fresh), first_(nullptr), stride_(0), pending_(), pending_count_(0) {
    double* base = nullptr;
    target.get_element_ptr(base, first_, stride_);
}

MatrixAccumulator::~MatrixAccumulator() = default;

const double* MatrixAccumulator::readable(const Matrix& a, int& stride) {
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

const Matrix& MatrixAccumulator::keep(std::unique_ptr<Matrix> temporary) {
    temporaries_.push_back(std::move(temporary));
    return *temporaries_.back();
}

void MatrixAccumulator::push(const Term& term) {
    if (pending_count_ == MAX_PENDING)
        flush();
    pending_[pending_count_++] = term;
}

void MatrixAccumulator::add(double x, bool sign) {
    push(Term{Term::LINEAR, sign ? x : -x, 1.0, ONES.value, 0, nullptr, 0, true});
}

void MatrixAccumulator::add(const Matrix& a, bool sign) {
    Term t{Term::LINEAR, sign ? 1.0 : -1.0, 1.0, nullptr, 0, nullptr, 0, false};
    t.a = readable(a, t.a_stride);
    push(t);
}

void MatrixAccumulator::mul(const Matrix& a, double x, bool sign) {
    Term t{Term::LINEAR, sign ? x : -x, 1.0, nullptr, 0, nullptr, 0, false};
    t.a = readable(a, t.a_stride);
    push(t);
}

void MatrixAccumulator::div(const Matrix& a, double x, bool sign) {
    Term t{Term::DIVIDED, sign ? x : -x, 1.0, nullptr, 0, nullptr, 0, false};
    t.a = readable(a, t.a_stride);
    push(t);
}

void MatrixAccumulator::mulElements(const Matrix& a, const Matrix& b, bool sign) {
    Term t{Term::PRODUCT, 0.0, sign ? 1.0 : -1.0, nullptr, 0, nullptr, 0, false};
    t.a = readable(a, t.a_stride);
    t.b = readable(b, t.b_stride);
    push(t);
}

void MatrixAccumulator::powElements(const Matrix& a, double p, bool sign) {
    Term t{Term::POWER, p, sign ? 1.0 : -1.0, nullptr, 0, nullptr, 0, false};
    t.a = readable(a, t.a_stride);
    push(t);
}

Matrix& MatrixAccumulator::target() {
    flush();
    if (fresh_) {
        target_.substitute(0.0);
        fresh_ = false;
    }
    return target_;
}

void MatrixAccumulator::finish() { target(); }

bool MatrixAccumulator::contiguous() const {
    const int cols = target_.getCols();
    if (stride_ != cols)
        return false;
    for (int k = 0; k < pending_count_; ++k) {
        const Term& t = pending_[k];
        if ((!t.broadcast && t.a_stride != cols) || (t.b && t.b_stride != cols))
            return false;
    }
    return true;
}

void MatrixAccumulator::flush() {
    if (pending_count_ == 0)
        return;
    // Rows that follow each other without gaps in every operand are one long row.
    const bool flat = contiguous();
    const int rows = flat ? 1 : target_.getRows();
    const int cols = flat ? target_.getRows() * target_.getCols() : target_.getCols();
    const int stride = flat ? cols : stride_;
    for (int i = 0; i < rows; ++i) {
        double* row = first_ + static_cast<long>(i) * stride;
        // c + n never passes cols, so the step cannot overflow near INT_MAX elements.
        for (int c = 0, n; c < cols; c += n) {
            n = std::min(BLOCK, cols - c);
            applyTerms(row + c, n, fresh_, pending_, pending_count_, i, c);
        }
    }
    fresh_ = false;
    pending_count_ = 0;
}

}  // namespace Fovix
