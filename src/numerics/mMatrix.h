#pragma once
// Row-major view of a rows x cols block inside a caller's vector of doubles,
// with the row operations of Gaussian elimination. The view does not own the
// storage: the vector must outlive the view and must not be resized while the
// view is in use. Elimination code reaches elements only through v() and the
// row operations, so a derived view may change the element mapping.

#include <vector>

class mMatrix {
public:
    /// View of rows x cols elements starting at vec[offset]; fatal when vec is too short.
    mMatrix(int rows, int cols, std::vector<double>& vec, int offset = 0);

    /// Exchanges entries (a, c) and (b, c) for c = start .. cols-1.
    virtual void swap_row(int a, int b, int start);
    /// Entry (i, c) -= f * entry (k, c) for c = start .. cols-1 (f read at every column).
    virtual void subtractScaledRow(int i, int k, const double& f, int start);
    /// Row in col .. rows-1 of the largest |entry (r, col)| above 1e-12 (earlier row on ties),
    /// or -1; maxAbs receives that magnitude.
    virtual int pivotI(int& col, double& maxAbs);
    virtual ~mMatrix();
    /// In-place transpose of a square matrix (row and column counts exchanged).
    virtual void transpose();
    /// Pointer to element (i, j); no bounds check.
    virtual double* v(int i, int j);
    /// Reference to element (i, j), through v().
    virtual double& operator()(int i, int j);

    /// Writes the matrix on the console.
    static void print(mMatrix& m);

    int m_rows;
    int m_cols;
    double* m_values;
};
