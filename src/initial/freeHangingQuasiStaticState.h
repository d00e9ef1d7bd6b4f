#pragma once
// Vertical line hanging under its submerged weight from one end (the start
// when m_pinnedSide = 0, else the end), stretched by the weight below each
// point: strain b (hanging length below), b = w/EA. The other end is not used
// and the cable's length is not changed.

#include <string>
#include <vector>

#include "initial/quasiStaticState.h"

class reader;

class freeHangingQuasiStaticState : public quasiStaticState {
public:
    /// Shape data of no cable, hanging from the start.
    freeHangingQuasiStaticState();
    /// Reads the cable's ".IC.pinnedSide" and applies the shape.
    freeHangingQuasiStaticState(reader& r, cable* c, environment& env);

    /// End positions from the cable's end records.
    void solve(cable* c) override;
    void setSolution(const std::vector<double>& s, std::vector<double>& r, std::vector<double>& q,
                     std::vector<double>& v) override;

    std::string m_name;
    int m_pinnedSide;
};
