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
    std::size_t total = 0;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const int n = objects[o]->m_size;
        fit(m_u0[o], n);
        fit(m_f0[o], n);
        fit(m_u1[o], n);
        total += std::size_t(n);
    }
    // Every step copies the whole state twice: on the workers, each object its own,
    // once a copy costs more than a hand-out of the pool (a few microseconds).
    m_parallel = total >= parallelSize;
    auto copy = [this, &objects](int o) {
        const tarvoObject& x = *objects[std::size_t(o)];
        std::copy(x.m_q[0], x.m_q[0] + x.m_size, m_u0[std::size_t(o)].begin());
        std::copy(x.m_qDot[0], x.m_qDot[0] + x.m_size, m_f0[std::size_t(o)].begin());
    };
    system.forEachStagedObject(copy, m_parallel);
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
    auto blend = [&](int o) {
        tarvoObject& x = *objects[std::size_t(o)];
        const int n = x.m_size;
        // The stores hold derivatives per the object's time scale (move() divides by it).
        const double s = h / x.m_timeScale;
        double* u = x.m_q[0];
        const double* f1 = x.m_qDot[0];
        const double* u0 = m_u0[std::size_t(o)].data();
        const double* f0 = m_f0[std::size_t(o)].data();
        double* kept = m_u1[std::size_t(o)].data();
        for (int k = 0; k < n; ++k) {
            kept[k] = u[k];
            u[k] = h00 * u0[k] + h01 * kept[k] + s * (h10 * f0[k] + h11 * f1[k]);
        }
    };
    system.forEachStagedObject(blend, m_parallel);
}

void denseOutput::restore(mooringSystem& system) {
    const std::vector<tarvoObject*>& objects = system.m_stagedObjects;
    auto back = [this, &objects](int o) {
        tarvoObject& x = *objects[std::size_t(o)];
        std::copy(m_u1[std::size_t(o)].begin(), m_u1[std::size_t(o)].begin() + x.m_size, x.m_q[0]);
    };
    system.forEachStagedObject(back, m_parallel);
}
