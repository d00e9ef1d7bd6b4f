/*
 * Supplies the contact-free default and the helpers that contact models share. The cable version
 * of evaluate unpacks the line's point count, diameter and mass per length and hands them to the
 * virtual evaluatePoints, so a derived model needs to override only that.
 */
#include "environment/groundModel.h"

#include <algorithm>
#include <cmath>

#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"

groundModel::groundModel() : m_level(-1e32), m_averageN(0) {}

groundModel::groundModel(reader& input) : groundModel() {
    m_level = reader::read(input.input(), "ground.level", -1e32);
    m_averageN = reader::read(input.input(), "ground.averageN", 0);
    if (m_averageN < 0)
        printer::fatalBadValue("ground.averageN", m_averageN, "zero (no averaging) or positive");
}

groundModel::~groundModel() = default;

void groundModel::evaluate(cable* line, const double* positions, const double* velocities,
                           double* force, const int& d, double* work) const {
    evaluatePoints(line->m_state.m_nQuad, line->m_diameter, line->m_scales.m_extraValue, positions,
                   velocities, force, d, work);
}

void groundModel::evaluatePoints(int, const double&, const double&, const double*, const double*,
                                 double*, const int&, double*) const {}

void groundModel::averageVertical(int n, double* fv, double* work) const {
    const int N = m_averageN;
    if (N <= 0 || n <= 0) return;
    std::vector<double> own;
    if (!work) {
        own.resize(n);
        work = own.data();
    }
    // The means are written over fv, so the sums must read an untouched copy.
    std::copy(fv, fv + n, work);
    const double* f = work;
    for (int i = 0; i < n; ++i) {
        // The window shrinks at the ends of the array: with n = 5 and N = 1, point 0 averages
        // points 0 and 1 and divides by 2.
        const int j0 = std::max(0, i - N), j1 = std::min(n - 1, i + N);
        double sum = 0.0;
        for (int j = j0; j <= j1; ++j)
            sum += f[j];
        fv[i] = sum / double(j1 - j0 + 1);
    }
}

void groundModel::friction(int n, int i, const int& d, const double& mu, const double& vc,
                           bool clampSpeed, const double* u, double* f) {
    const double pi = 3.141592653589793;
    // F is zero or negative, so the force added below opposes the motion; a point with a net
    // upward load gets no friction.
    const double F = std::min(0.0, f[(d - 1) * n + i]);
    if (d == 2) {
        f[i] += mu * std::tanh(pi * u[i] / vc) * F;
        return;
    }
    const double ux = u[i], uy = u[n + i];
    double s = std::sqrt(ux * ux + uy * uy);
    if (clampSpeed)
        s = std::max(1e-14, s);
    else if (s <= 1e-14)
        return;
    // The tanh removes the jump at zero speed: at s = vc the factor is already tanh(pi) = 0.996.
    const double m = mu * std::tanh(pi * s / vc) * F / s;
    f[i] += m * ux;
    f[n + i] += m * uy;
}

double groundModel::restingPenetration(double, double) const {
    return 0.0;
}
