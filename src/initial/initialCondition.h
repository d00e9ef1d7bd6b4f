#pragma once
// The initial condition of one cable: owns the quasi-static state chosen by
// the cable's ".IC.type" key, which shaped the cable when it was created.

#include <memory>

class cable;
class environment;
class quasiStaticState;
class reader;

class initialCondition {
public:
    /// Creates the cable's state; the cable receives its initial shape.
    initialCondition(reader& r, environment& env, cable* c);
    ~initialCondition();

    initialCondition(const initialCondition&) = delete;
    initialCondition& operator=(const initialCondition&) = delete;

    /// Recomputes the shape from the cable's current end positions and applies it.
    void set(cable* c);
    quasiStaticState* getQuasiStaticState() { return m_state.get(); }

    std::unique_ptr<quasiStaticState> m_state;
};
