// The matrix product of the Windows build (see cblas.h).
#include "cblas.h"

namespace {

// One row of C: c = beta * c + alpha * (row of A) * B, in i-k-j order so that
// the inner loop runs along rows of B and C.
void productRow(int n, int k, double alpha, const double* aRow, const double* b, int ldb, double beta,
                double* cRow) {
    for (int j = 0; j < n; ++j)
        cRow[j] = beta == 0 ? 0.0 : beta * cRow[j];
    for (int p = 0; p < k; ++p) {
        const double factor = alpha * aRow[p];
        const double* bRow = b + static_cast<long long>(p) * ldb;
        for (int j = 0; j < n; ++j)
            cRow[j] += factor * bRow[j];
    }
}

}  // namespace

void cblas_dgemm(CBLAS_ORDER order, CBLAS_TRANSPOSE transA, CBLAS_TRANSPOSE transB, int m, int n, int k,
                 double alpha, const double* a, int lda, const double* b, int ldb, double beta, double* c,
                 int ldc) {
    if (order != CblasRowMajor || transA != CblasNoTrans || transB != CblasNoTrans)
        return;  // not used by the framework
    for (int i = 0; i < m; ++i)
        productRow(n, k, alpha, a + static_cast<long long>(i) * lda, b, ldb, beta,
                   c + static_cast<long long>(i) * ldc);
}
