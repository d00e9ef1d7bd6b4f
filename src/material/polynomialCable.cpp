/*
 * Evaluates a polynomial tension law and its slope from a list of coefficients read at
 * construction. Horner's rule serves both, which avoids computing powers of the strain. The point
 * and array overloads share one helper, and the coefficients change units together with the base
 * parameters.
 */
#include "material/polynomialCable.h"

#include <iostream>

#include "io/printer.h"
#include "io/reader.h"

polynomialCable::polynomialCable() : materialModel(), m_nCoefficients(0) {}

polynomialCable::polynomialCable(reader& r, const std::string& prefix, double defaultEA)
    : materialModel(r, prefix, defaultEA), m_nCoefficients(0) {
    reader::read(r.input(), prefix + ".C", m_coefficients);
    // The evaluation loops run on this stored count, so it must be updated whenever m_coefficients
    // changes size.
    m_nCoefficients = static_cast<int>(m_coefficients.size());
    if (m_nCoefficients == 0) {
        std::cout << "Polynomial coefficients not defined in polynomialCable." << std::endl;
        std::cout << "Input example for p=4 polynomial:" << std::endl;
        std::cout << prefix
                  << ".C = [1.0e3 2.0e3 3.0e3 4.0e3]; % gives for strain s: "
                     "F=C(1)*s+C(2)*s^2+C(3)*s^3+C(4)*s^4"
                  << std::endl
                  << std::endl;
        printer::terminate("Polynomial coefficients not defined in polynomialCable (" + prefix +
                           ".C).");
    }
}

// sum_{i=1..n} C_i eps^i by Horner's rule, eps factored out (no constant term).
static inline double polynomialForce(const double* C, int n, double xi, double eps, double epsDot) {
    // Negative strain gives no force and no damping; the negated form sends a NaN strain the same
    // way.
    if (!(eps >= 0.0)) return 0.0;
    double p = 0.0;
    // With C = {2, 3} and eps = 2, p becomes 3, then 3 * 2 + 2 = 8, and the return gives 8 * 2 =
    // 16, which equals 2 * 2 + 3 * 4.
    for (int i = n - 1; i >= 0; --i)
        p = p * eps + C[i];
    return p * eps + xi * epsDot;
}

void polynomialCable::getForce(const double& eps, const double& epsDot, double& T) {
    T = polynomialForce(m_coefficients.data(), m_nCoefficients, m_xi, eps, epsDot);
}

void polynomialCable::getForce(const int& n, const double& /*time*/, const double* eps,
                               const double* epsDot, double* T) {
    const double* C = m_coefficients.data();
    for (int i = 0; i < n; ++i)
        T[i] = polynomialForce(C, m_nCoefficients, m_xi, eps[i], epsDot[i]);
}

// sum_{i=1..n} i C_i eps^(i-1) by Horner's rule.
double polynomialCable::dTdEpsilon(const double& eps) {
    double d = 0.0;
    // With C = {2, 3} and eps = 2, d becomes 2 * 3 = 6, then 6 * 2 + 2 = 14. The factor i + 1 is
    // the power belonging to the zero-based index i.
    for (int i = m_nCoefficients - 1; i >= 0; --i)
        d = d * eps + (i + 1) * m_coefficients[i];
    return d;
}

void polynomialCable::makeNonDim(const double& F, const double& tau, const double& L) {
    // The coefficients are scaled before the base call, since that call flips the flag which
    // guards against scaling twice.
    if (m_isDimensional)
        for (double& c : m_coefficients)
            c /= F;
    materialModel::makeNonDim(F, tau, L);
}

void polynomialCable::makeDim(const double& F, const double& tau, const double& L) {
    if (!m_isDimensional)
        for (double& c : m_coefficients)
            c *= F;
    materialModel::makeDim(F, tau, L);
}
