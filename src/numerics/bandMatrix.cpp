#include "numerics/bandMatrix.h"

#include <algorithm>
#include <cmath>

// The factorisation and the solve are element-wise multiply-subtract loops over
// band columns, bound by the vector width: on processors with AVX2 a wider version
// is chosen at load time. Without fused multiply-add the arithmetic, and so every
// result, is the same in both.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define BAND_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define BAND_KERNEL
#endif

void bandMatrix::resize(int n, int kl, int ku) {
    m_n = n;
    m_kl = kl;
    m_ku = ku;
    m_kv = kl + ku;
    m_ldab = 2 * kl + ku + 1;
    m_band.assign(std::size_t(m_ldab) * std::size_t(std::max(n, 0)), 0.0);
    m_pivot.assign(std::max(n, 0), 0);
    m_top.assign(std::max(n, 0), 0);
}

void bandMatrix::clear() {
    std::fill(m_band.begin(), m_band.end(), 0.0);
}

BAND_KERNEL bool bandMatrix::factorise() {
    const int n = m_n;
    int ju = 0; // last column touched by the row interchanges so far
    for (int j = 0; j < n; ++j) {
        const int km = std::min(m_kl, n - 1 - j);
        int jp = 0;
        double big = std::fabs(at(j, j));
        for (int r = 1; r <= km; ++r) {
            const double v = std::fabs(at(j + r, j));
            if (v > big) {
                big = v;
                jp = r;
            }
        }
        m_pivot[j] = j + jp;
        if (big == 0.0) return false;
        ju = std::max(ju, std::min(j + m_ku + jp, n - 1));
        if (jp != 0)
            for (int c = j; c <= ju; ++c)
                std::swap(at(j, c), at(j + jp, c));
        if (km > 0) {
            const double inv = 1.0 / at(j, j);
            double* lcol = &at(j + 1, j);
            for (int r = 0; r < km; ++r)
                lcol[r] *= inv;
            for (int c = j + 1; c <= ju; ++c) {
                const double a = at(j, c);
                if (a == 0.0) continue;
                // Rows j+1 .. j+km of column c are contiguous in the band.
                double* col = &at(j + 1, c);
                for (int r = 0; r < km; ++r)
                    col[r] -= lcol[r] * a;
            }
        }
    }
    // The first row of each column of U that holds a nonzero: rows above it are
    // the room for row interchanges that did not happen, which the solve skips.
    for (int j = 0; j < n; ++j) {
        int i = std::max(0, j - m_kv);
        while (i < j && at(i, j) == 0.0)
            ++i;
        m_top[j] = i;
    }
    return true;
}

BAND_KERNEL void bandMatrix::solve(double* b) const {
    const int n = m_n;
    for (int j = 0; j + 1 < n; ++j) {
        const int km = std::min(m_kl, n - 1 - j);
        const int l = m_pivot[j];
        if (l != j) std::swap(b[l], b[j]);
        const double bj = b[j];
        if (bj == 0.0) continue;
        const double* lcol = &m_band[m_kv + 1 + std::size_t(j) * m_ldab];
        for (int r = 0; r < km; ++r)
            b[j + 1 + r] -= lcol[r] * bj;
    }
    for (int j = n - 1; j >= 0; --j) {
        b[j] /= get(j, j);
        const double bj = b[j];
        if (bj == 0.0) continue;
        for (int i = m_top[j]; i < j; ++i)
            b[i] -= get(i, j) * bj;
    }
}
