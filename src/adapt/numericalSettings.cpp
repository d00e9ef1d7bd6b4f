/*
 * Applies one slope limiter and one adaptivity controller to every cable of a list it does not
 * own. Until initialise has set that list, limit and adapt return without doing anything.
 */
#include "adapt/numericalSettings.h"

#include "adapt/limiter.h"
#include "adapt/limiterFactory.h"
#include "cable/cable.h"
#include "system/tarvoObject.h"

numericalSettings::numericalSettings()
    : m_cables(nullptr), m_nCables(0), m_limiter(std::make_unique<limiter>()) {}

numericalSettings::numericalSettings(reader& in, std::vector<cable*>& cables)
    : numericalSettings() {
    initialise(in, cables);
}

// Defined here, where limiter is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
numericalSettings::~numericalSettings() = default;

void numericalSettings::initialise(reader& in, std::vector<cable*>& cables) {
    m_cables = &cables;
    m_nCables = static_cast<int>(cables.size());
    m_limiter = limiterFactory::create(in);
    m_control.initialise(in);
}

bool numericalSettings::limit() {
    if (!m_limiter->m_on || !m_cables) return false;
    bool limited = false;
    for (cable* line : *m_cables) {
        // The |= runs the limiter on every cable; a short-circuiting || would skip those after the
        // first limited one.
        limited |= m_limiter->limit(*line);
        cableState& state = line->m_state;
        cable::bwdTrans(line->m_numLib, state.m_elements, state.m_nComponents, line->m_nodal.data(),
                        state.m_q[state.m_k]);
    }
    return limited;
}

void numericalSettings::adapt() {
    if (!m_cables) return;
    for (cable* line : *m_cables) {
        line->updateTensionMagnitude();
        m_control.adapt(*line);
    }
}
