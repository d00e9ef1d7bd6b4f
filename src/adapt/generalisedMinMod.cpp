/*
 * Scales a linear mode by the smaller ratio of the two mean differences to it, weighted by theta
 * and the caller's scale.
 */
#include "adapt/generalisedMinMod.h"

#include <algorithm>
#include <cmath>

generalisedMinMod::generalisedMinMod(double theta) : m_theta(theta) {
    m_on = true;
}

bool generalisedMinMod::limit1stOrder(const double& dMinus, const double& dPlus, double& a,
                                      const double& scale) {
    if (std::fabs(a) <= 1e-17) return false;
    const double phi = 0.5 * m_theta / scale * std::min(dPlus / a, dMinus / a);
    if (phi > 1.0) return false;
    if (phi > 0.0) {
        a *= phi;
        return phi < 1.0;
    }
    // A difference that is zero or opposes a flattens the slope; the zero keeps a's sign.
    a = std::copysign(0.0, a);
    return true;
}
