/*
 * Scales a linear mode down until it exceeds neither neighbouring mean difference, or to zero
 * where one has the opposite sign.
 */
#include "adapt/barthJespersen.h"

#include <algorithm>

barthJespersen::barthJespersen() {
    m_on = true;
}

bool barthJespersen::limit1stOrder(const double& dMinus, const double& dPlus, double& a,
                                   const double&) {
    if (a == 0.0) return false;
    double phi;
    if (a > 0.0)
        phi = std::min(1.0, std::min(std::max(0.0, dPlus) / a, std::max(0.0, dMinus) / a));
    else
        phi = std::min(1.0, std::min(std::min(0.0, dPlus) / a, std::min(0.0, dMinus) / a));
    // With a = 2, dMinus = 1 and dPlus = 3, phi is 0.5 and a becomes 1.
    a *= phi;
    return phi < 1.0;
}
