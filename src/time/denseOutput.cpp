#include "time/denseOutput.h"

#include <algorithm>

#include "system/mooringSystem.h"
#include "system/tarvoObject.h"

namespace {

// Grows v to n values; a fixed mesh sizes it at the first step only.
void fit(std::vector<double>& v, int n) {
    if (int(v.size()) < n) v.resize(std::size_t(n));
}

template <void (denseOutput::*member)(int)> void callOn(void* context, int o) {
    (static_cast<denseOutput*>(context)->*member)(o);
}

} // namespace

void denseOutput::fitTo(const mooringSystem& system) {
    const std::vector<tarvoObject*>& objects = system.m_stagedObjects;
    m_objects = &objects;
    if (m_u0.size() != objects.size()) {
        m_u0.resize(objects.size());
        m_f0.resize(objects.size());
        m_u1.resize(objects.size());
        m_f1.resize(objects.size());
    }
    std::size_t total = 0;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const int n = objects[o]->m_size;
        fit(m_u0[o], n);
        fit(m_f0[o], n);
        fit(m_u1[o], n);
        fit(m_f1[o], n);
        total += std::size_t(n);
    }
    // Every step copies the whole state twice: on the workers, each object its own,
    // once a copy costs more than a hand-out of the pool (a few microseconds).
    m_parallel = total >= parallelSize;
}

void denseOutput::copyObject(int o, std::vector<std::vector<double>>& u,
                             std::vector<std::vector<double>>& f) const {
    const tarvoObject& x = *(*m_objects)[std::size_t(o)];
    std::copy(x.m_q[0], x.m_q[0] + x.m_size, u[std::size_t(o)].begin());
    std::copy(x.m_qDot[0], x.m_qDot[0] + x.m_size, f[std::size_t(o)].begin());
}

void denseOutput::storeObject(int o) {
    copyObject(o, m_u0, m_f0);
}

void denseOutput::storeEndObject(int o) {
    copyObject(o, m_u1, m_f1);
}

void denseOutput::store(mooringSystem& system, double t) {
    fitTo(system);
    if (m_endStored && m_t1 == t) {
        // The workers copied the step end in its evaluation: the copies change places.
        std::swap(m_u0, m_u1);
        std::swap(m_f0, m_f1);
    } else {
        auto copy = [this](int o) { storeObject(o); };
        system.forEachStagedObject(copy, m_parallel);
    }
    m_t0 = t;
    m_valid = true;
    m_kept = false;
    m_endStored = false;
}

objectTask denseOutput::endTask() {
    objectTask task;
    task.m_function = &callOn<&denseOutput::storeEndObject>;
    task.m_context = this;
    return task;
}

void denseOutput::prepareInterpolation(double t1, double tau) {
    const double h = t1 - m_t0;
    const double th = (tau - m_t0) / h;
    const double th2 = th * th, th3 = th2 * th;
    // Hermite basis: values at 0 and 1, and slopes at 0 and 1 (per unit theta).
    m_h = h;
    m_h00 = 2.0 * th3 - 3.0 * th2 + 1.0;
    m_h01 = -2.0 * th3 + 3.0 * th2;
    m_h10 = th3 - 2.0 * th2 + th;
    m_h11 = th3 - th2;
}

void denseOutput::interpolateObject(int o) {
    tarvoObject& x = *(*m_objects)[std::size_t(o)];
    const int n = x.m_size;
    // The stores hold derivatives per the object's time scale (move() divides by it).
    const double s = m_h / x.m_timeScale;
    double* u = x.m_q[0];
    const double* f1 = x.m_qDot[0];
    const double* u0 = m_u0[std::size_t(o)].data();
    const double* f0 = m_f0[std::size_t(o)].data();
    double* kept = m_u1[std::size_t(o)].data();
    if (!m_kept) std::copy(u, u + n, kept);
    const double h00 = m_h00, h01 = m_h01, h10 = m_h10, h11 = m_h11;
    for (int k = 0; k < n; ++k)
        u[k] = h00 * u0[k] + h01 * kept[k] + s * (h10 * f0[k] + h11 * f1[k]);
}

void denseOutput::restoreObject(int o) {
    tarvoObject& x = *(*m_objects)[std::size_t(o)];
    std::copy(m_u1[std::size_t(o)].begin(), m_u1[std::size_t(o)].begin() + x.m_size, x.m_q[0]);
}

objectTask denseOutput::interpolateTask() {
    objectTask task;
    task.m_function = &callOn<&denseOutput::interpolateObject>;
    task.m_context = this;
    return task;
}

objectTask denseOutput::restoreTask() {
    objectTask task;
    task.m_function = &callOn<&denseOutput::restoreObject>;
    task.m_context = this;
    return task;
}

void denseOutput::interpolate(mooringSystem& system, double t1, double tau) {
    prepareInterpolation(t1, tau);
    auto blend = [this](int o) { interpolateObject(o); };
    system.forEachStagedObject(blend, m_parallel);
    interpolated();
}

void denseOutput::restore(mooringSystem& system) {
    auto back = [this](int o) { restoreObject(o); };
    system.forEachStagedObject(back, m_parallel);
    restored();
}
