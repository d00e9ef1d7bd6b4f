#pragma once
// A vertex held in place (kind "fixed"): Dirichlet components keep their
// position, Neumann components deliver their prescribed force, and the
// prescribed moments and free tangents are switched on by the start ramp.
// Without ".value" the Dirichlet components hold the vertex's own location.

#include "bc/boundaryCondition.h"

class fixedBC : public boundaryCondition {
public:
    fixedBC();
    fixedBC(reader& r, const std::string& name);

    void evaluate(const double& t) override;
    /// Takes the vertex location (d values) for the Dirichlet components unless ".value" is given.
    void setCoefficients(const double& t, const double* x) override;
    using boundaryCondition::setCoefficients;

    bool m_valueGiven;
    std::vector<double> m_baseValues;
    std::vector<double> m_baseRotValues;
};
