#pragma once

// Dense linear solver behind the perspective matrix. Header-only so the library and its tests share one
// definition without exporting it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace TESSELO {

// Gaussian elimination with partial pivoting, in place, on the m x m matrix A (row step in bytes) and the
// m x n right-hand sides B (may be null). On success B holds the solution and the result is the parity of
// the row exchanges (+1 or -1); a pivot below eps (or not a number) returns 0 at once, leaving A and B
// partly transformed. m < 1 does nothing and returns 1.
inline int32_t solve_by_lu(double* A, std::size_t astep, int32_t m, double* B, std::size_t bstep, int32_t n,
                           double eps) {
    const std::size_t as = astep / sizeof(double);
    const std::size_t bs = bstep / sizeof(double);
    auto a = [&](int32_t row, int32_t col) -> double& { return A[row * as + col]; };
    auto b = [&](int32_t row, int32_t col) -> double& { return B[row * bs + col]; };
    int32_t sign = 1;

    for (int32_t i = 0; i < m; ++i) {
        int32_t k = i;
        for (int32_t j = i + 1; j < m; ++j) {
            if (std::abs(a(j, i)) > std::abs(a(k, i))) {
                k = j;
            }
        }
        if (!(std::abs(a(k, i)) >= eps)) {
            return 0;
        }
        if (k != i) {
            for (int32_t j = i; j < m; ++j) {
                std::swap(a(i, j), a(k, j));
            }
            if (B != nullptr) {
                for (int32_t j = 0; j < n; ++j) {
                    std::swap(b(i, j), b(k, j));
                }
            }
            sign = -sign;
        }
        const double d = 1.0 / a(i, i);
        for (int32_t j = i + 1; j < m; ++j) {
            const double alpha = -a(j, i) * d;
            for (int32_t c = i + 1; c < m; ++c) {
                a(j, c) += alpha * a(i, c);
            }
            if (B != nullptr) {
                for (int32_t c = 0; c < n; ++c) {
                    b(j, c) += alpha * b(i, c);
                }
            }
        }
    }

    if (B != nullptr) {
        for (int32_t i = m - 1; i >= 0; --i) {
            for (int32_t c = 0; c < n; ++c) {
                double s = 0.0;
                for (int32_t k = i + 1; k < m; ++k) {
                    s += a(i, k) * b(k, c);
                }
                b(i, c) = (b(i, c) - s) / a(i, i);
            }
        }
    }
    return sign;
}

} // namespace TESSELO
