/*
 * Lays a row-major matrix view over a section of a caller's vector and offers the row operations
 * and pivot search used in elimination. Every element access goes through v(), so changes land
 * directly in that vector.
 */
#include "numerics/mMatrix.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "io/tarvoError.h"

mMatrix::mMatrix(int rows, int cols, std::vector<double>& vec, int offset)
    : m_rows(rows), m_cols(cols), m_values(nullptr) {
    const long available = static_cast<long>(vec.size()) - offset;
    // The product is formed in long to avoid int overflow. A vector of 10 with offset 4 leaves 6
    // entries, enough for 2 x 3.
    if (available < static_cast<long>(rows) * cols) {
        std::cout << "FATAL ERROR: Wrong size of double vector X.\n "
                  << "cannot assign matrix of size : " << rows << " x " << cols
                  << " to vector of size " << available << std::endl;
        throw tarvoError("Wrong size of double vector X: cannot assign matrix of size " +
                         std::to_string(rows) + " x " + std::to_string(cols) +
                         " to vector of size " + std::to_string(available) + ".");
    }
    // Nothing is copied: the vector must outlive this object and must not reallocate meanwhile.
    m_values = vec.data() + offset;
}

mMatrix::~mMatrix() {}

// Columns before start stay as they are, which saves work when they are already eliminated.
void mMatrix::swap_row(int a, int b, int start) {
    for (int c = start; c < m_cols; ++c) {
        const double t = *v(a, c);
        *v(a, c) = *v(b, c);
        *v(b, c) = t;
    }
}

void mMatrix::subtractScaledRow(int i, int k, const double& f, int start) {
    for (int c = start; c < m_cols; ++c)
        *v(i, c) -= f * *v(k, c);
}

// Searches column col from the diagonal down. Entries of magnitude 1e-12 or less do not count as
// pivots; if no larger one exists, the result is -1 and maxAbs stays 1e-12.
int mMatrix::pivotI(int& col, double& maxAbs) {
    maxAbs = 1e-12;
    int row = -1;
    for (int r = col; r < m_rows; ++r) {
        const double a = std::fabs(*v(r, col));
        if (a > maxAbs) {
            row = r;
            maxAbs = a;
        }
    }
    return row;
}

void mMatrix::transpose() {
    for (int i = 0; i < m_rows; ++i)
        for (int j = i + 1; j < m_cols; ++j) {
            const double t = *v(i, j);
            *v(i, j) = *v(j, i);
            *v(j, i) = t;
        }
    const int r = m_rows;
    m_rows = m_cols;
    m_cols = r;
}

double* mMatrix::v(int i, int j) {
    return m_values + i * m_cols + j;
}

double& mMatrix::operator()(int i, int j) {
    return *v(i, j);
}

void mMatrix::print(mMatrix& m) {
    std::cout << " Printing " << m.m_rows << " by " << m.m_cols << " matrix \n-----\n";
    for (int i = 0; i < m.m_rows; ++i) {
        for (int j = 0; j < m.m_cols; ++j)
            std::cout << "\t" << m(i, j);
        std::cout << "\n";
    }
    std::cout << std::endl;
}
