/*
 * Solves and inverts small dense systems by elimination on mMatrix views, fits lines and cuts
 * three-component settings to the run's dimension. redUpTri does the elimination and carries the
 * right-hand side along, so solveAxb needs only bckSub afterwards and invert only
 * upTriangleToIdentity. Both of these work from the last row upwards and divide by the diagonal
 * that redUpTri left behind. The matrices passed in serve as working storage and are overwritten.
 */
#include "numerics/matrixOp.h"

#include <cstdlib>
#include <iostream>

#include "io/tarvoError.h"
#include "numerics/mMatrix.h"

const matrixOp::normKernel matrixOp::l2Norm = &matrixOp::l2Norm3D;

void matrixOp::redUpTri(mMatrix& A, mMatrix& B) {
    for (int k = 0; k < A.m_cols; ++k) {
        double maxAbs = 0.0;
        const int p = A.pivotI(k, maxAbs);
        if (p == -1) {
            std::cout << "Matrix is singular! Cannot reduce. Exiting." << std::endl;
            throw tarvoError("Matrix is singular! Cannot reduce.");
        }
        if (p != k) {
            // Columns left of k hold multipliers of earlier steps and stay in place; B has no such
            // columns, so its whole row moves.
            A.swap_row(k, p, k);
            B.swap_row(k, p, 0);
        }
        for (int i = k + 1; i < A.m_rows; ++i) {
            if (A(i, k) == 0.0) continue;
            const double f = A(i, k) / A(k, k);
            // The strict lower triangle keeps the multipliers.
            A(i, k) = f;
            // Starts at k + 1 because column k now holds the multiplier, which a full-row
            // subtraction would overwrite.
            A.subtractScaledRow(i, k, f, k + 1);
            B.subtractScaledRow(i, k, f, 0);
        }
    }
}

void matrixOp::bckSub(mMatrix& U, mMatrix& b, mMatrix& x) {
    for (int i = U.m_rows - 1; i >= 0; --i) {
        double s = 0.0;
        for (int j = i + 1; j < U.m_cols; ++j)
            s += U(i, j) * x(j, 0);
        x(i, 0) = (b(i, 0) - s) / U(i, i);
    }
}

void matrixOp::solveAxb(mMatrix& A, mMatrix& b, mMatrix& x) {
    redUpTri(A, b);
    bckSub(A, b, x);
}

void matrixOp::upTriangleToIdentity(mMatrix& U, mMatrix& B) {
    for (int i = U.m_rows - 1; i >= 0; --i) {
        const double f = 1.0 / U(i, i);
        for (int c = 0; c < B.m_cols; ++c)
            B(i, c) *= f;
        // Row i of B is final here, so its share can be taken out of the rows above.
        for (int j = 0; j < i; ++j)
            B.subtractScaledRow(j, i, U(j, i), 0);
    }
}

void matrixOp::invert(std::vector<double>& a, const int& n) {
    const int nn = n * n;
    // Elimination destroys its matrix, so it runs on this copy while a becomes the identity and
    // then, through B, the inverse.
    std::vector<double> work(a.begin(), a.begin() + nn);
    for (int i = 0; i < nn; ++i)
        a[i] *= 0.0;
    for (int i = 0; i < n; ++i)
        a[i * n + i] = 1.0;
    mMatrix A(n, n, work, 0);
    mMatrix B(n, n, a, 0);
    redUpTri(A, B);
    upTriangleToIdentity(A, B);
}

double matrixOp::leastSquaresTrend(int n, const double* x, const double* y) {
    double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
    }
    // Needs two different x values, or the denominator is zero. For x = 0, 1, 2 and y = 1, 3, 5 it
    // gives (3*13 - 3*9) / (3*5 - 9) = 2.
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void matrixOp::leastSquaresP1(int n, const double* x, const double* y, double& slope,
                              double& intercept) {
    slope = leastSquaresTrend(n, x, y);
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
    }
    intercept = (sy - slope * sx) / n;
}

namespace {

// Shorter vectors are reduced as far as they reach.
template <class T> void reduceToDim(const int& dim, std::vector<T>& v) {
    if (dim == 1) {
        if (v.size() > 1) v.resize(1);
    } else if (dim == 2) {
        // Erasing index 1 moves the third entry down: {4, 5, 6} becomes {4, 6}.
        if (v.size() > 1) v.erase(v.begin() + 1);
    }
}

} // namespace

void matrixOp::projectToDim(const int& dim, std::vector<std::string>& v) {
    reduceToDim(dim, v);
}
void matrixOp::projectToDim(const int& dim, std::vector<double>& v) {
    reduceToDim(dim, v);
}
void matrixOp::projectToDim(const int& dim, std::vector<int>& v) {
    reduceToDim(dim, v);
}
