#include "time/denseOutput.h"

#include <algorithm>

#include "system/mooringSystem.h"
#include "system/tarvoObject.h"

namespace {

// Grows v to n values; a fixed mesh sizes it at the first step only.
void fit(std::vector<double>& v, int n) {
    if (int(v.size()) < n) v.resize(std::size_t(n));
}

} // namespace

void denseOutput::store(mooringSystem& system, double t) {
    const std::vector<tarvoObject*>& objects = system.m_stagedObjects;
    if (m_u0.size() != objects.size()) {
        m_u0.resize(objects.size());
        m_f0.resize(objects.size());
        m_u1.resize(objects.size());
    }
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const tarvoObject& x = *objects[o];
        fit(m_u0[o], x.m_size);
        fit(m_f0[o], x.m_size);
        fit(m_u1[o], x.m_size);
        std::copy(x.m_q[0], x.m_q[0] + x.m_size, m_u0[o].begin());
        std::copy(x.m_qDot[0], x.m_qDot[0] + x.m_size, m_f0[o].begin());
    }
    m_t0 = t;
    m_valid = true;
}

void denseOutput::interpolate(mooringSystem& system, double t1, double tau) {
    const double h = t1 - m_t0;
    const double th = (tau - m_t0) / h;
    const double th2 = th * th, th3 = th2 * th;
    // Hermite basis: values at 0 and 1, and slopes at 0 and 1 (per unit theta).
    const double h00 = 2.0 * th3 - 3.0 * th2 + 1.0;
    const double h01 = -2.0 * th3 + 3.0 * th2;
    const double h10 = th3 - 2.0 * th2 + th;
    const double h11 = th3 - th2;
    const std::vector<tarvoObject*>& objects = system.m_stagedObjects;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        tarvoObject& x = *objects[o];
        const int n = x.m_size;
        // The stores hold derivatives per the object's time scale (move() divides by it).
        const double s = h / x.m_timeScale;
        double* u = x.m_q[0];
        const double* f1 = x.m_qDot[0];
        const double* u0 = m_u0[o].data();
        const double* f0 = m_f0[o].data();
        double* kept = m_u1[o].data();
        for (int k = 0; k < n; ++k) {
            kept[k] = u[k];
            u[k] = h00 * u0[k] + h01 * kept[k] + s * (h10 * f0[k] + h11 * f1[k]);
        }
    }
}

void denseOutput::restore(mooringSystem& system) {
    const std::vector<tarvoObject*>& objects = system.m_stagedObjects;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        tarvoObject& x = *objects[o];
        std::copy(m_u1[o].begin(), m_u1[o].begin() + x.m_size, x.m_q[0]);
    }
}
