/*
 * Weights both neighbour differences by one sine factor, scales the slope by minModScale's result
 * and reports factors below one.
 */
#include "adapt/sineLim.h"

#include <cmath>

sineLim::sineLim() {
    m_on = true;
}

bool sineLim::limit1stOrder(const double& dMinus, const double& dPlus, double& a, const double&) {
    const double w = std::sin(3.141592653589793 * f(0.5 * dMinus, 0.5 * dPlus));
    const double phi = minModScale(w * dMinus, w * dPlus, a);
    a *= phi;
    return phi < 1.0;
}
