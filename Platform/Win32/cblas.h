#ifndef FOVIX_WIN32_CBLAS_H
#define FOVIX_WIN32_CBLAS_H

// The one CBLAS routine the matrix product uses, for the Windows build, where
// no BLAS is linked: a plain loop kernel with the CBLAS interface, so that the
// matrix code is the same on every build. Row-major, no transposition only.

enum CBLAS_ORDER { CblasRowMajor = 101, CblasColMajor = 102 };
enum CBLAS_TRANSPOSE { CblasNoTrans = 111, CblasTrans = 112, CblasConjTrans = 113 };

// C = alpha * A * B + beta * C, with A m x k, B k x n and C m x n.
void cblas_dgemm(CBLAS_ORDER order, CBLAS_TRANSPOSE transA, CBLAS_TRANSPOSE transB, int m, int n, int k,
                 double alpha, const double* a, int lda, const double* b, int ldb, double beta, double* c,
                 int ldc);

#endif
