#pragma once
// A square band matrix with kl sub- and ku super-diagonals, factorised in place
// by Gaussian elimination with partial (row) pivoting. Column-major band
// storage with kl extra rows above the band for the fill-in of row
// interchanges, so the factors need no more room than the matrix: entry (i, j)
// lives at m_band[(kl + ku + i - j) + j * ldab], ldab = 2 kl + ku + 1.
//
// Storage and pivots are sized once (resize); factorise and solve allocate
// nothing.

#include <vector>

class bandMatrix {
public:
    /// n x n with bandwidths kl, ku; all entries zero.
    void resize(int n, int kl, int ku);
    /// All entries zero (before refilling).
    void clear();
    /// Entry (i, j); the caller keeps |i - j| inside the band.
    double& at(int i, int j) { return m_band[m_kv + i - j + std::size_t(j) * m_ldab]; }
    /// True when (i, j) lies inside the band.
    bool inBand(int i, int j) const { return i - j <= m_kl && j - i <= m_ku; }
    /// LU factors in place; false when a pivot is exactly zero (singular matrix).
    bool factorise();
    /// b = A^-1 b with the factors.
    void solve(double* b) const;

    int size() const { return m_n; }
    int lower() const { return m_kl; }
    int upper() const { return m_ku; }

private:
    double get(int i, int j) const { return m_band[m_kv + i - j + std::size_t(j) * m_ldab]; }
    int m_n = 0;
    int m_kl = 0;
    int m_ku = 0;
    int m_kv = 0;
    int m_ldab = 1;
    std::vector<double> m_band;
    std::vector<int> m_pivot;
    std::vector<int> m_top; // first nonzero row of each column of U
};
