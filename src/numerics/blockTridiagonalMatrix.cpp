#include "numerics/blockTridiagonalMatrix.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "io/printer.h"

// As in the band LU, the work is element-wise multiply-subtract loops down block
// columns: on processors with AVX2 a wider version is chosen at load time, and
// without fused multiply-add both give the same bits.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define BLOCK_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define BLOCK_KERNEL
#endif

void blockTridiagonalMatrix::resize(const std::vector<int>& start) {
    m_start = start;
    const int G = blocks();
    m_n = G > 0 ? m_start[G] : 0;
    m_blockOf.assign(std::max(m_n, 0), 0);
    m_first.assign(std::max(G, 0), 0);
    m_width.assign(std::max(G, 0), 0);
    m_panel.assign(std::max(G, 0), 0);
    std::size_t total = 0;
    for (int g = 0; g < G; ++g) {
        for (int i = m_start[g]; i < m_start[g + 1]; ++i)
            m_blockOf[i] = g;
        m_first[g] = m_start[std::max(g - 1, 0)];
        m_width[g] = m_start[std::min(g + 2, G)] - m_first[g];
        m_panel[g] = total;
        total += std::size_t(rows(g)) * std::size_t(m_width[g]);
    }
    m_data.assign(total, 0.0);
    std::size_t lower = 0;
    for (int g = 1; g < G; ++g)
        lower += std::size_t(rows(g)) * std::size_t(rows(g - 1));
    m_lowerStart.assign(std::max(m_n, 0) + 1, 0);
    m_lowerRow.assign(lower, 0);
    m_lowerValue.assign(lower, 0.0);
    m_pivot.assign(std::max(m_n, 0), 0);
    int largest = 0;
    for (int g = 0; g < G; ++g)
        largest = std::max(largest, rows(g));
    m_work.assign(std::size_t(largest) * largest, 0.0);
    m_scratch.assign(largest, 0.0);
    m_check.assign(std::max(m_n, 0), 0.0);
    m_checkError = 0.0;
    m_rowOf.assign(largest, 0);
    m_nonzero.assign(largest, 0);
    m_singular = -1;
    m_factorised = false;
}

void blockTridiagonalMatrix::clear() {
    std::fill(m_data.begin(), m_data.end(), 0.0);
    m_factorised = false;
    m_singular = -1;
    m_inaccurate = false;
}

namespace {
// y -= sign A x for the n x m column-major A, over the columns whose x is not
// zero (listed in nonzero, room for m), four at a time: y is loaded and stored
// once per four columns.
inline void subtractProduct(int n, int m, const double* A, const double* x, double* y, int* nonzero,
                            double sign) {
    int count = 0;
    for (int k = 0; k < m; ++k)
        if (x[k] != 0.0) nonzero[count++] = k;
    int q = 0;
    for (; q + 4 <= count; q += 4) {
        const double* a0 = A + std::size_t(nonzero[q]) * n;
        const double* a1 = A + std::size_t(nonzero[q + 1]) * n;
        const double* a2 = A + std::size_t(nonzero[q + 2]) * n;
        const double* a3 = A + std::size_t(nonzero[q + 3]) * n;
        const double x0 = sign * x[nonzero[q]], x1 = sign * x[nonzero[q + 1]];
        const double x2 = sign * x[nonzero[q + 2]], x3 = sign * x[nonzero[q + 3]];
        for (int i = 0; i < n; ++i)
            y[i] -= (a0[i] * x0 + a1[i] * x1) + (a2[i] * x2 + a3[i] * x3);
    }
    for (; q < count; ++q) {
        const double* a = A + std::size_t(nonzero[q]) * n;
        const double xq = sign * x[nonzero[q]];
        for (int i = 0; i < n; ++i)
            y[i] -= a[i] * xq;
    }
}
} // namespace

BLOCK_KERNEL bool blockTridiagonalMatrix::factorise() {
    const int G = blocks();
    m_singular = -1;
    m_factorised = false;
    m_inaccurate = false;
    if (!m_lowerStart.empty()) m_lowerStart[0] = 0;
    // The right-hand side whose solution is all ones: the row sums of the matrix.
    std::fill(m_check.begin(), m_check.end(), 0.0);
    for (int g = 0; g < G; ++g) {
        const int n = rows(g);
        const double* panel = m_data.data() + m_panel[g];
        double* sum = m_check.data() + m_start[g];
        for (int c = 0; c < m_width[g]; ++c)
            for (int r = 0; r < n; ++r)
                sum[r] += panel[std::size_t(c) * n + r];
    }
    for (int g = 0; g < G; ++g) {
        const int n = rows(g);
        const int w = m_width[g];
        double* panel = m_data.data() + m_panel[g];
        const int diag = m_start[g] - m_first[g]; // first column of D_g in the panel
        double* D = panel + std::size_t(diag) * n;
        if (g > 0) {
            // Pack the nonzeros of L_g for the solve, then the Schur complement
            // D_g -= L_g W_(g-1), W_(g-1) the upper block of the panel above, from the
            // dense L_g: a product four columns at a time beats the packed one here.
            const int m = rows(g - 1);
            const int c0 = m_start[g - 1];
            int e = m_lowerStart[c0];
            for (int k = 0; k < m; ++k) {
                const double* lk = panel + std::size_t(k) * n;
                for (int i = 0; i < n; ++i)
                    if (lk[i] != 0.0) {
                        m_lowerRow[e] = i;
                        m_lowerValue[e] = lk[i];
                        ++e;
                    }
                m_lowerStart[c0 + k + 1] = e;
            }
            const double* W =
                m_data.data() + m_panel[g - 1] + std::size_t(m_start[g] - m_first[g - 1]) * m;
            for (int j = 0; j < n; ++j)
                subtractProduct(n, m, panel, W + std::size_t(j) * m, D + std::size_t(j) * n,
                                m_nonzero.data(), 1.0);
        }
        // Elimination with partial pivoting inside the block, then S_g^-1 from the
        // factors; the solve multiplies by it, which streams the same n x n entries as
        // the two triangles but runs as a product instead of two chains of
        // substitutions.
        int* pivot = m_pivot.data() + m_start[g];
        for (int k = 0; k < n; ++k) {
            double* dk = D + std::size_t(k) * n;
            int p = k;
            double big = std::fabs(dk[k]);
            for (int r = k + 1; r < n; ++r) {
                const double v = std::fabs(dk[r]);
                if (v > big) {
                    big = v;
                    p = r;
                }
            }
            pivot[k] = p;
            if (!(big > 0.0) || !std::isfinite(big)) {
                m_singular = g;
                return false;
            }
            if (p != k)
                for (int c = 0; c < n; ++c)
                    std::swap(D[std::size_t(c) * n + k], D[std::size_t(c) * n + p]);
            const double inv = 1.0 / dk[k];
            for (int r = k + 1; r < n; ++r)
                dk[r] *= inv;
            for (int c = k + 1; c < n; ++c) {
                double* col = D + std::size_t(c) * n;
                const double a = col[k];
                if (a == 0.0) continue;
                for (int r = k + 1; r < n; ++r)
                    col[r] -= dk[r] * a;
            }
        }
        // The inverse X = U^-1 L^-1 P with its rows contiguous: every step is a
        // multiply-subtract along whole rows, not a chain of divisions.
        double* X = m_work.data();
        std::fill(X, X + std::size_t(n) * n, 0.0);
        for (int i = 0; i < n; ++i)
            m_rowOf[i] = i;
        for (int k = 0; k < n; ++k)
            std::swap(m_rowOf[k], m_rowOf[pivot[k]]);
        for (int k = 0; k < n; ++k)
            X[std::size_t(k) * n + m_rowOf[k]] = 1.0; // X = P
        for (int k = 0; k + 1 < n; ++k) {
            const double* xk = X + std::size_t(k) * n;
            const double* dk = D + std::size_t(k) * n;
            for (int r = k + 1; r < n; ++r) {
                const double a = dk[r];
                if (a == 0.0) continue;
                double* xr = X + std::size_t(r) * n;
                for (int c = 0; c < n; ++c)
                    xr[c] -= a * xk[c];
            }
        }
        for (int k = n - 1; k >= 0; --k) {
            double* xk = X + std::size_t(k) * n;
            const double* dk = D + std::size_t(k) * n;
            const double inv = 1.0 / dk[k];
            for (int c = 0; c < n; ++c)
                xk[c] *= inv;
            for (int r = 0; r < k; ++r) {
                const double a = dk[r];
                if (a == 0.0) continue;
                double* xr = X + std::size_t(r) * n;
                for (int c = 0; c < n; ++c)
                    xr[c] -= a * xk[c];
            }
        }
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < n; ++r)
                D[std::size_t(c) * n + r] = X[std::size_t(r) * n + c];
        // W_g = S_g^-1 U_g, column by column over the nonzeros of U_g.
        for (int c = diag + n; c < w; ++c) {
            double* col = panel + std::size_t(c) * n;
            std::copy(col, col + n, m_scratch.data());
            std::fill(col, col + n, 0.0);
            subtractProduct(n, n, D, m_scratch.data(), col, m_nonzero.data(), -1.0);
        }
    }
    m_factorised = true;
    solve(m_check.data());
    m_checkError = 0.0;
    for (double x : m_check)
        m_checkError = std::max(m_checkError, std::fabs(x - 1.0));
    if (!(m_checkError <= m_checkTolerance)) { // NaN included
        m_factorised = false;
        m_inaccurate = true;
        return false;
    }
    return true;
}

BLOCK_KERNEL void blockTridiagonalMatrix::solve(double* b) const {
    if (!m_factorised) {
        if (m_singular >= 0)
            printer::fatalError("block LU solve: diagonal block " + std::to_string(m_singular) +
                                " (unknowns " + std::to_string(m_start[m_singular]) + " to " +
                                std::to_string(m_start[m_singular + 1] - 1) +
                                ") is singular, the matrix has no block LU factors");
        if (m_inaccurate)
            printer::fatalError("block LU solve: the factors miss a known solution by " +
                                std::to_string(m_checkError) +
                                ", pivoting inside the blocks is not enough for this matrix");
        printer::fatalError("block LU solve: the matrix was not factorised");
    }
    const int G = blocks();
    int* nonzero = m_nonzero.data();
    double* t = m_scratch.data();
    // Forward: y_g = S_g^-1 (b_g - L_g y_(g-1)).
    for (int g = 0; g < G; ++g) {
        const int n = rows(g);
        const double* panel = m_data.data() + m_panel[g];
        const double* inverse = panel + std::size_t(m_start[g] - m_first[g]) * n;
        double* bg = b + m_start[g];
        if (g > 0) {
            const int c0 = m_start[g - 1];
            const int* start = m_lowerStart.data() + c0;
            const double* y = b + c0;
            for (int k = 0; k < m_start[g] - c0; ++k) {
                const double a = y[k];
                if (a == 0.0) continue;
                for (int q = start[k]; q < start[k + 1]; ++q)
                    bg[m_lowerRow[q]] -= m_lowerValue[q] * a;
            }
        }
        std::copy(bg, bg + n, t);
        std::fill(bg, bg + n, 0.0);
        subtractProduct(n, n, inverse, t, bg, nonzero, -1.0);
    }
    // Backward: x_g = y_g - W_g x_(g+1).
    for (int g = G - 2; g >= 0; --g) {
        const int n = rows(g);
        const double* W = m_data.data() + m_panel[g] + std::size_t(m_start[g + 1] - m_first[g]) * n;
        subtractProduct(n, rows(g + 1), W, b + m_start[g + 1], b + m_start[g], nonzero, 1.0);
    }
}
