/*
 * Keeps the unknowns and time derivatives of all stages in two flat stores and addresses them
 * through tables of raw pointers, one per stage. Whatever resizes or copies the stores ends in
 * update(), which alone sets the stride and recomputes the pointers. The stage count is fixed at
 * the first sizing, so that must come before any stage is used. Saving, loading and resetting work
 * on the current stage and check its index before following a pointer.
 */
#include "system/tarvoObject.h"

#include <algorithm>
#include <string>

#include "io/printer.h"

tarvoObject::tarvoObject()
    : m_Nstages(1), m_k(0), m_kDot(0), m_size(0), m_timeScale(1.0), m_stages(0) {}

tarvoObject::tarvoObject(int n) : tarvoObject() {
    init(n);
}

tarvoObject::tarvoObject(const tarvoObject& other)
    : m_Nstages(other.m_Nstages), m_k(other.m_k), m_kDot(other.m_kDot), m_size(other.m_size),
      m_qStore(other.m_qStore), m_qDotStore(other.m_qDotStore), m_q(other.m_q.size(), nullptr),
      m_qDot(other.m_qDot.size(), nullptr), m_timeScale(other.m_timeScale),
      m_savedState(other.m_savedState), m_stages(other.m_stages) {
    // The tables are sized but null up to here; pointers copied from other would lead into its
    // stores.
    update(m_size);
}

tarvoObject& tarvoObject::operator=(const tarvoObject& other) {
    if (this == &other) return *this;
    m_Nstages = other.m_Nstages;
    m_k = other.m_k;
    m_kDot = other.m_kDot;
    m_size = other.m_size;
    m_qStore = other.m_qStore;
    m_qDotStore = other.m_qDotStore;
    m_q.assign(other.m_q.size(), nullptr);
    m_qDot.assign(other.m_qDot.size(), nullptr);
    m_timeScale = other.m_timeScale;
    m_savedState = other.m_savedState;
    m_stages = other.m_stages;
    update(m_size);
    return *this;
}

tarvoObject::~tarvoObject() {}

// The count in force when the object is first sized stays the object's own.
void tarvoObject::fixStageCount() {
    if (m_stages == 0) m_stages = std::max(1, m_Nstages);
}

void tarvoObject::checkStage(int k, const char* operation) const {
    if (k >= 0 && k < m_stages) return;
    printer::fatalError(std::string(operation) + " of stage " + std::to_string(k) +
                        " on a staged object of " + std::to_string(m_stages) + " stage blocks.");
}

int tarvoObject::capacity() const {
    // Zero before the first sizing, where the division would have no divisor.
    return m_stages > 0 ? static_cast<int>(m_qStore.size()) / m_stages : 0;
}

void tarvoObject::init(int n) {
    fixStageCount();
    m_size = n;
    m_qStore.assign(static_cast<size_t>(n) * m_stages, 0.0);
    m_qDotStore.assign(static_cast<size_t>(n) * m_stages, 0.0);
    m_q.assign(m_stages, nullptr);
    m_qDot.assign(m_stages, nullptr);
    update(n);
}

void tarvoObject::update(int n) {
    // With 3 stages and a store of 12, n = 4 needs 12 and fits, while n = 5 needs 15 and is fatal.
    const long needed = static_cast<long>(n) * m_stages;
    if (n < 0 || needed > static_cast<long>(m_qStore.size()) ||
        needed > static_cast<long>(m_qDotStore.size()))
        printer::fatalError("staged object of " + std::to_string(m_stages) +
                            " stage blocks cannot hold " + std::to_string(n) +
                            " unknowns per stage in a store of " + std::to_string(m_qStore.size()) +
                            " values.");
    m_size = n;
    for (int i = 0; i < m_stages; ++i) {
        // The stride is n, not the capacity: going from n = 4 to 2 moves the start of stage 1 from
        // entry 4 to entry 2, so it then shows old values of stage 0.
        m_q[i] = m_qStore.data() + static_cast<size_t>(i) * n;
        m_qDot[i] = m_qDotStore.data() + static_cast<size_t>(i) * n;
    }
}

void tarvoObject::setContainerSize(int c) {
    fixStageCount();
    m_qStore.resize(static_cast<size_t>(c) * m_stages, 0.0);
    m_qDotStore.resize(static_cast<size_t>(c) * m_stages, 0.0);
    m_q.resize(m_stages, nullptr);
    m_qDot.resize(m_stages, nullptr);
    // Resizing may move the stores, which leaves the old pointers dangling. A c below m_size is
    // fatal here.
    update(m_size);
}

void tarvoObject::reset() {
    if (m_k != 0) {
        checkStage(m_k, "reset");
        std::copy(m_q[m_k], m_q[m_k] + m_size, m_q[0]);
        m_k = 0;
    }
    m_kDot = 0;
}

void tarvoObject::saveState() {
    // An object never sized has no stage blocks, so checkStage would be fatal for it.
    if (m_size == 0) {
        m_savedState.clear();
        return;
    }
    checkStage(m_k, "saveState");
    m_savedState.assign(m_q[m_k], m_q[m_k] + m_size);
}

void tarvoObject::loadState() {
    // Comes before the copy because it sets the stride, and with it where stage m_k begins.
    update(static_cast<int>(m_savedState.size()));
    if (m_size == 0) return;
    checkStage(m_k, "loadState");
    std::copy(m_savedState.begin(), m_savedState.end(), m_q[m_k]);
}
