#pragma once
// Linear elastic law with linear damping whose whole force is scaled by
// m_compressionScale in compression (0 by default: a cable that goes slack).

#include "material/materialModel.h"

#include <string>

class biLinearCable : public materialModel {
public:
    biLinearCable();
    biLinearCable(reader& r, const std::string& prefix, double defaultEA = 0.0);

    void getForce(const double& eps, const double& epsDot, double& T) override;
    void getForce(const int& n, const double& time, const double* eps, const double* epsDot,
                  double* T) override;
    double dampingCoefficient() const override;

    double m_compressionScale;
};
