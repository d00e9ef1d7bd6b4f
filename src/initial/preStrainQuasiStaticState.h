#pragma once
// Straight line from the cable's start to its end whose strain is constant on
// each of its parts: part k covers the fraction m_parts[k] of the unstretched
// length after the parts before it, with strain m_eps[k]. With
// m_midElementBreak = 0 the strain changes only at element boundaries (the
// first boundary at or after the end of a part), otherwise exactly at the part
// boundaries. Points beyond the last part keep the last part's strain.

#include <string>
#include <vector>

#include "initial/quasiStaticState.h"

class reader;

class preStrainQuasiStaticState : public quasiStaticState {
public:
    /// Shape data of no cable: one unstrained part, strain changes at element boundaries.
    preStrainQuasiStaticState();
    /// Reads "midElementBreak" and the cable's ".IC.eps0" and ".IC.parts" lists; with strains
    /// given, sets the cable's length so that the stretched parts span the chord.
    preStrainQuasiStaticState(reader& r, cable* c, environment& env);

    /// Ends and direction from the cable's end records.
    void solve(cable* c) override;
    void setSolution(const std::vector<double>& s, std::vector<double>& r, std::vector<double>& q,
                     std::vector<double>& v) override;

    std::string m_name;
    std::vector<double> m_parts;
    std::vector<double> m_eps;
    std::vector<double> m_direction;
    int m_midElementBreak;
};
