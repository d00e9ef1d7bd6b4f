#pragma once
// Law that starts flat at zero strain and approaches EA * (eps - offset) for
// strains much larger than the offset: T = k (eps - a tanh(eps / a)) with k = EA
// in tension and EA * m_compressionScale in compression; damping acts only in
// tension.

#include "material/materialModel.h"

#include <string>

class asymptoticCable : public materialModel {
public:
    asymptoticCable();
    asymptoticCable(reader& r, const std::string& prefix, double defaultEA = 0.0);

    void getForce(const double& eps, const double& epsDot, double& T) override;
    void getForce(const int& n, const double& time, const double* eps, const double* epsDot,
                  double* T) override;

    double m_compressionScale;
    double m_offset;
};
