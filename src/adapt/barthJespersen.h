#pragma once

#include "adapt/limiter.h"

/// Keeps the element's end values between the neighbouring means.
class barthJespersen : public limiter {
public:
    barthJespersen();
    bool limit1stOrder(const double& dMinus, const double& dPlus, double& a,
                       const double& scale) override;
};
