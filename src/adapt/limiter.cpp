/*
 * Sweeps a cable's modal solution, one component after another, and hands each linear mode of an
 * order 1 element to the virtual limit1stOrder together with the jumps of the mean on both sides.
 * Derived limiters supply only that rule.
 */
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
    double* q = state.m_q[state.m_k];
    bool limited = false;
    // Components lie one after another in blocks of N modes, so the two end values are picked by
    // the same index c.
    for (int c = 0; c < state.m_nComponents; ++c)
        limited |= limitProperty(line, q + c * N, line.m_startBC.m_rqv[c], line.m_endBC.m_rqv[c]);
    return limited;
}

bool limiter::limitProperty(cable& line, double* modes, const double& left, const double& right) {
    const std::vector<element>& elements = line.m_state.m_elements;
    const std::size_t nel = elements.size();
    bool limited = false;
    int offset = 0;
    double dMinus = nel > 0 ? modes[0] - left : 0.0;
    for (std::size_t k = 0; k < nel; ++k) {
        const int P = elements[k].m_polyOrder;
        const int next = offset + P + 1;
        const double mean = modes[offset];
        // The entry at next is the following element's mean, its mode 0.
        const double dPlus = (k + 1 < nel ? modes[next] : right) - mean;
        // Order 0 has no linear mode to limit.
        if (P == 1) limited |= limit1stOrder(dMinus, dPlus, modes[offset + 1], 1.0);
        // Only linear modes change, so the means stay intact and this right difference serves as
        // the next element's left one.
        dMinus = dPlus;
        offset = next;
    }
    return limited;
}

double limiter::minModScale(const double& x, const double& y, const double& a) {
    if (std::fabs(a) <= 1e-10) return 1.0;
    // Differences 1 and 3 with a = 2 give 0.5; one of opposite sign to a gives 0.
    return std::min(1.0, std::max(0.0, std::min(x / a, y / a)));
}

double limiter::f(const double& x, const double& y) {
    if (std::fabs(x + y) <= 1e-10) return 0.0;
    return std::min(1.0, std::max(0.0, x / (x + y)));
}
