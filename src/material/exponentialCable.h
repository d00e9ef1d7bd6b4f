#pragma once
// Exponential law in tension, T = m_T0 (exp(m_expCoeff eps) - 1) + xi epsDot,
// and no force in compression. m_T0 is a force and converts with the force scale.

#include "material/materialModel.h"

#include <string>

class exponentialCable : public materialModel {
public:
    exponentialCable();
    exponentialCable(reader& r, const std::string& prefix, double defaultEA = 0.0);

    void getForce(const double& eps, const double& epsDot, double& T) override;
    void getForce(const int& n, const double& time, const double* eps, const double* epsDot,
                  double* T) override;

    double dTdEpsilon(const double& eps) override;
    void makeNonDim(const double& F, const double& tau, const double& L) override;
    void makeDim(const double& F, const double& tau, const double& L) override;

    double m_T0;
    double m_expCoeff;
};
