/*
 * Delegates a cable's initial shape to the state the factory picks.
 */
#include "initial/initialCondition.h"

#include "initial/quasiStaticFactory.h"
#include "initial/quasiStaticState.h"

initialCondition::initialCondition(reader& r, environment& env, cable* c)
    : m_state(quasiStaticFactory::newQuasiStaticState(r, c, env)) {}

// Defined here because deleting m_state needs the complete quasiStaticState type.
initialCondition::~initialCondition() = default;

void initialCondition::set(cable* c) {
    m_state->set(c);
}
