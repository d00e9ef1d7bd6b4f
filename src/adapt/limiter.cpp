#include "adapt/limiter.h"

#include <algorithm>
#include <cmath>

#include "cable/cable.h"

limiter::limiter() : m_on(false) {}

limiter::~limiter() {}

bool limiter::limit1stOrder(const double&, const double&, double&, const double&) {
    return false;
}

bool limiter::limit(cable& line) {
    cableState& state = line.m_state;
    const int N = state.m_nModes;
    double* q = state.m_q[tarvoObject::m_k];
    bool limited = false;
    for (int c = 0; c < state.m_nComponents; ++c)
        limited |= limitProperty(line, q + c * N, line.m_startBC.m_rqv[c], line.m_endBC.m_rqv[c]);
    return limited;
}

bool limiter::limitProperty(cable& line, double* modes, const double& left,
                            const double& right) {
    const std::vector<element>& elements = line.m_state.m_elements;
    const std::size_t nel = elements.size();
    bool limited = false;
    int offset = 0;
    double dMinus = nel > 0 ? modes[0] - left : 0.0;
    for (std::size_t k = 0; k < nel; ++k) {
        const int P = elements[k].m_polyOrder;
        const int next = offset + P + 1;
        const double mean = modes[offset];
        const double dPlus = (k + 1 < nel ? modes[next] : right) - mean;
        // Order 0 has no linear mode to limit.
        if (P == 1) limited |= limit1stOrder(dMinus, dPlus, modes[offset + 1], 1.0);
        dMinus = dPlus;
        offset = next;
    }
    return limited;
}

double limiter::minModScale(const double& x, const double& y, const double& a) {
    if (std::fabs(a) <= 1e-10) return 1.0;
    return std::min(1.0, std::max(0.0, std::min(x / a, y / a)));
}

double limiter::f(const double& x, const double& y) {
    if (std::fabs(x + y) <= 1e-10) return 0.0;
    return std::min(1.0, std::max(0.0, x / (x + y)));
}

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
    a = std::copysign(0.0, a);
    return true;
}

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
    a *= phi;
    return phi < 1.0;
}

sineLim::sineLim() {
    m_on = true;
}

bool sineLim::limit1stOrder(const double& dMinus, const double& dPlus, double& a,
                            const double&) {
    const double w = std::sin(3.141592653589793 * f(0.5 * dMinus, 0.5 * dPlus));
    const double phi = minModScale(w * dMinus, w * dPlus, a);
    a *= phi;
    return phi < 1.0;
}
