#pragma once
// A square matrix of dense blocks on the block diagonal and next to it: block row
// g couples only to block columns g - 1, g and g + 1 (the Newton matrix of a line
// whose unknowns are ordered element by element). Blocks may differ in size.
//
// Factorised by block LU without interchanges between block rows:
//
//   S_0 = D_0,  S_g = D_g - L_g W_(g-1),  W_g = S_g^-1 U_g,
//
// with D, L, U the diagonal, lower and upper blocks, each S_g by Gaussian
// elimination with partial pivoting inside the block, which is then replaced by
// its inverse: a solve is a sparse product with each L_g and dense products
// with each S_g^-1 and W_g. The factors take the room of
// the matrix (three blocks per block row, no fill outside them), against a band
// LU whose band reaches two blocks on either side and whose interchanges fill the
// upper band. A Schur complement S_g that is singular is reported: the matrix may
// still be regular, and a solver that pivots across blocks can take over. Without
// interchanges across blocks the factors can also be inaccurate where the matrix is
// not ill-conditioned: each factorisation solves for one known solution (all ones)
// and refuses its factors when they miss it by more than m_checkTolerance.
//
// Storage: block row g is one column-major panel of its rows over the block
// columns g - 1 .. g + 1, panels one after the other. The lower blocks couple an
// element to its neighbour through the fluxes at their common end and are mostly
// zeros (four in five on a line of order 4): factorise packs their nonzeros by
// column for the solves (the Schur complements, products four columns at a time,
// run faster on the dense blocks).
// Storage and pivots are sized once (resize); factorise and solve allocate nothing.

#include <cstddef>
#include <vector>

class blockTridiagonalMatrix {
public:
    /// Blocks [start[g], start[g + 1]) for g < start.size() - 1, start[0] = 0,
    /// every block at least one unknown; all entries zero.
    void resize(const std::vector<int>& start);
    /// All entries zero (before refilling).
    void clear();
    int size() const { return m_n; }
    int blocks() const { return int(m_start.size()) - 1; }
    /// Block of unknown i.
    int blockOf(int i) const { return m_blockOf[i]; }
    /// True when (i, j) lies in the blocks stored.
    bool inBlocks(int i, int j) const {
        const int d = m_blockOf[i] - m_blockOf[j];
        return d >= -1 && d <= 1;
    }
    /// Entry (i, j); the caller keeps it inside the blocks (inBlocks).
    double& at(int i, int j) {
        const int g = m_blockOf[i];
        return m_data[m_panel[g] + std::size_t(j - m_first[g]) * rows(g) + (i - m_start[g])];
    }
    /// LU factors in place; false when a diagonal block of the elimination has a zero
    /// (or not finite) pivot, whose block singularBlock() then names, or when the
    /// factors miss the known solution by more than m_checkTolerance (checkError()).
    bool factorise();
    /// Block whose pivot failed in the last factorise, -1 when none did.
    int singularBlock() const { return m_singular; }
    /// Largest error of the known solution with the last factors (0 before any).
    double checkError() const { return m_checkError; }
    /// Largest error of the known solution accepted.
    double m_checkTolerance = 1e-8;
    /// b = A^-1 b with the factors; fatal when the last factorise failed or none was done.
    void solve(double* b) const;

private:
    int rows(int g) const { return m_start[g + 1] - m_start[g]; }
    int m_n = 0;
    int m_singular = -1;
    bool m_factorised = false;
    double m_checkError = 0.0;
    bool m_inaccurate = false;        // the last factors were refused by the check
    std::vector<double> m_check;      // A times all ones, then the solution found from it
    std::vector<int> m_start;         // first unknown of each block, and the size
    std::vector<int> m_blockOf;       // block of each unknown
    std::vector<int> m_first;         // first column of the panel of block row g
    std::vector<int> m_width;         // columns of that panel
    std::vector<std::size_t> m_panel; // its first entry in m_data
    std::vector<double> m_data;
    std::vector<int> m_pivot; // row interchanged with each row of its block (local index)
    // Nonzeros of the lower blocks by column: column k of L_g (unknown m_start[g - 1] + k)
    // holds entries [m_lowerStart[m_start[g - 1] + k], m_lowerStart[... + 1]).
    std::vector<int> m_lowerStart;
    std::vector<int> m_lowerRow;
    std::vector<double> m_lowerValue;
    std::vector<double> m_work; // one block's inverse while it is formed
    std::vector<int> m_rowOf;   // the row interchanges of one block as a permutation
    // Work of the solve (one block each); the solve changes nothing else.
    mutable std::vector<double> m_scratch;
    mutable std::vector<int> m_nonzero;
};
