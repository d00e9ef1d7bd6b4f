/*
 * Holds a vertex at constant values. setCoefficients stores base copies, and evaluate rebuilds the
 * ramped entries from them, so repeated calls do not compound the ramp factor.
 */
#include "bc/fixedBC.h"

#include <algorithm>
#include <cmath>

#include "io/reader.h"

fixedBC::fixedBC() : boundaryCondition(), m_valueGiven(false) {}

fixedBC::fixedBC(reader& r, const std::string& name)
    : boundaryCondition(r, name), m_valueGiven(false) {
    std::vector<double> given;
    m_valueGiven = reader::read(r.input(), name + ".value", given);
    m_baseValues = m_values;
    m_baseRotValues = m_rotValues;
}

void fixedBC::setCoefficients(const double& /*t*/, const double* x) {
    if (!m_valueGiven)
        for (int j = 0; j < m_dim; ++j)
            if (m_typeWords[j] == "dirichlet") m_values[j] = x[j];
    m_baseValues = m_values;
    m_baseRotValues = m_rotValues;
}

void fixedBC::evaluate(const double& t) {
    const double tau = std::min(m_endTime, t) - m_startTime;
    // Before the start time the factor is zero. The 1e-12 floor keeps a zero ramp time from
    // dividing by zero.
    const double e = tau < 0.0 ? 0.0 : ramp(tau / std::fmax(1e-12, m_rampTime));
    for (int j = 0; j < m_dim; ++j) {
        if (m_dofType[j] == 2) m_values[j] = e * m_baseValues[j];
        if (m_clamp[j] != 1) m_rotValues[j] = e * m_baseRotValues[j];
    }
}
