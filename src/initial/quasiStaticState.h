#pragma once
// Base of the quasi-static initial shapes of a cable. A state keeps the line
// data it needs in physical units (dimension d, gravity g, axial stiffness EA,
// submerged weight per length w, unstretched length L, seabed level, the two
// end positions) and fills position r, tangent q = dr/ds and velocity v at the
// arc lengths s of the cable's quadrature points. Point arrays hold d*n values
// in component blocks (component c of point i at c*n + i, last component
// vertical, up). Every shape is at rest: v = 0.

#include <string>
#include <vector>

class cable;
class environment;

class quasiStaticState {
public:
    /// Line data of no cable: d = 3, g = 9.81, EA = w = L = 0, seabed -1e8, ends at the origin.
    quasiStaticState();
    /// Line data of the cable (physical units) and the environment's ground level.
    quasiStaticState(cable* c, environment& env);

    /// Shape at the arc lengths s; r, q, v sized d*s.size() by the caller.
    virtual void setSolution(const std::vector<double>& s, std::vector<double>& r,
                             std::vector<double>& q, std::vector<double>& v);
    virtual ~quasiStaticState();
    /// Last change of the positions r at the arc lengths s before they are loaded (the
    /// tangents stay those of the shape); the base does nothing.
    virtual void settle(const std::vector<double>& s, std::vector<double>& r) const;
    /// Refreshes what the shape depends on from the cable; the base does nothing.
    virtual void solve(cable* c);

    /// Recomputes the shape from the cable's current ends and loads it into the cable.
    void set(cable* c);
    /// Refreshes the state and evaluates the shape at the caller's s into r and v
    /// (sized here to d*s.size()); the cable's unknowns and units are not touched.
    void solve(cable* c, const std::vector<double>& s, std::vector<double>& r,
               std::vector<double>& v);

    int m_dimension;
    double m_gravity;
    double m_EA;
    double m_weight;
    double m_length;
    double m_seabed;
    std::vector<double> m_start;
    std::vector<double> m_end;
    /// When set, the loaded tangent keeps the shape's |q| (its strain) at every quadrature
    /// point instead of the projection's (cable::matchTangentLength); off by default.
    bool m_matchStrain = false;

protected:
    /// solve, sPlot, setSolution and setInitialCondition on a dimensional cable.
    void apply(cable* c);
    /// Copies the first d values of the cable's start and end records into m_start, m_end.
    void copyEnds(cable* c);
    /// Distance between m_start and m_end.
    double chord() const;
    /// e = (m_end - m_start)/chord; fatal, naming the cable, when the ends coincide.
    void direction(cable* c, std::vector<double>& e) const;
    /// Fatal, naming the cable's length key, unless m_length > 0.
    void requireLength(cable* c, const std::string& typeName) const;

private:
    std::vector<double> m_q;
};
