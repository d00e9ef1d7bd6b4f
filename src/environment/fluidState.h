#pragma once
// The fluid at the probe points of one owner (a cable's quadrature points, a
// body's points): probe positions written by the owner, fluid velocity,
// acceleration and density filled by the wave model or an external flow.
//
// Layout: positions, velocities and accelerations hold d x n values
// component-major (component c of point i at c n + i, last component vertical
// and up); densities hold n values. The flags, once set, stay set.

#include <vector>

class globals;

class fluidState {
public:
    /// No points, both flags false.
    fluidState();
    /// n probes of a run with the given settings: zero positions, velocities and
    /// accelerations, water density everywhere.
    fluidState(int n, const globals& settings);

    /// Values of an external flow at time t for n probes (u, a: d n values, rho: n values).
    /// Fatal when n differs from the number of probes.
    void setFluid(const double& t, int n, const double* u, const double* a, const double* rho);

    bool m_valuesSet;
    bool m_hasAcceleration;
    int m_nPoints;
    int m_dimensionNumber;
    double m_time;
    std::vector<double> m_positions;
    std::vector<double> m_velocity;
    std::vector<double> m_acceleration;
    std::vector<double> m_density;
};
