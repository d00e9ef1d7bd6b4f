#pragma once
// Law linearised about a pre-strain: T = EA * m_eps0 * (1 + eps); the strain
// rate is ignored.

#include "material/materialModel.h"

#include <string>

class linearisedCable : public materialModel {
public:
    linearisedCable();
    linearisedCable(reader& r, const std::string& prefix, double defaultEA = 0.0);

    void getForce(const double& eps, const double& epsDot, double& T) override;
    void getForce(const int& n, const double& time, const double* eps, const double* epsDot,
                  double* T) override;
    double dampingCoefficient() const override;

    double m_eps0;
};
