#pragma once
// Straight chord between the cable's ends, uniformly pre-strained by eps0, with
// a vertical sine deflection A (sin(theta) + offset) on the arc-length range
// [sStart L, sEnd L] (the whole line when sStart = 0 and sEnd = 1). theta runs
// over m_halfPeriods half periods from the phase at sStart L. The constructor
// sets the cable's length to chord/(1 + eps0) once.

#include <string>
#include <vector>

#include "initial/quasiStaticState.h"

class reader;

class halfSineQuasiStaticState : public quasiStaticState {
public:
    /// Shape data of no cable: amplitude 0, one half period, whole line, no strain.
    halfSineQuasiStaticState();
    /// Reads the cable's ".IC." keys, sets its length and applies the shape.
    halfSineQuasiStaticState(reader& r, cable* c, environment& env);

    /// Ends and direction from the cable's end records.
    void solve(cable* c) override;
    void setSolution(const std::vector<double>& s, std::vector<double>& r, std::vector<double>& q,
                     std::vector<double>& v) override;

    std::string m_name;
    double m_amplitude;
    double m_halfPeriods;
    double m_eps0;
    double m_sStart;
    double m_sEnd;
    double m_offset;
    double m_phase;
    double m_chord;
    bool m_wholeLine;
    std::vector<double> m_direction;
};
