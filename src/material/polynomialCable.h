#pragma once
// Polynomial law in tension without constant term,
// T = sum_{i=1..n} C_i eps^i + xi epsDot, and no force in compression. The
// coefficients are forces and convert with the force scale. At least one
// coefficient is required.

#include "material/materialModel.h"

#include <string>
#include <vector>

class polynomialCable : public materialModel {
public:
    polynomialCable();
    polynomialCable(reader& r, const std::string& prefix, double defaultEA = 0.0);

    void getForce(const double& eps, const double& epsDot, double& T) override;
    void getForce(const int& n, const double& time, const double* eps, const double* epsDot,
                  double* T) override;

    double dTdEpsilon(const double& eps) override;
    void makeNonDim(const double& F, const double& tau, const double& L) override;
    void makeDim(const double& F, const double& tau, const double& L) override;

    std::vector<double> m_coefficients;
    int m_nCoefficients;
};
