#pragma once

#include "adapt/limiter.h"

/// Minmod scaled by a sine weight of the ratio of the neighbour differences.
class sineLim : public limiter {
public:
    sineLim();
    bool limit1stOrder(const double& dMinus, const double& dPlus, double& a,
                       const double& scale) override;
};
