#pragma once

#include "adapt/limiter.h"

/// minmod(a, theta dMinus / 2, theta dPlus / 2) as a scale factor.
class generalisedMinMod : public limiter {
public:
    explicit generalisedMinMod(double theta = 1.0);
    bool limit1stOrder(const double& dMinus, const double& dPlus, double& a,
                       const double& scale) override;
    double m_theta;
};
