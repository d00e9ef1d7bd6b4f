#pragma once
// The time derivative of every unknown of a cable: the discontinuous Galerkin
// right-hand side of the cable equations
//   dr/dt = p / gamma0,   dq/dt = d(p / gamma0)/ds,   dp/dt = dT/ds + f,
// in the cable's current units, with numerical fluxes at the element
// interfaces and the two end records of the cable at its ends. The interface
// fluxes are local Lax-Friedrichs fluxes 0.5 (F- + F+) + 0.5 beta c (u+ - u-)
// with the wave speed c = sqrt(EA / gamma0) scaled by the penalty factor of
// the equation; the position equation has no flux, only the penalty.
//
// On an element of length dx every block is advanced by
//   du/dt = (2/dx) M^-1 [Dw F(u) - F_L phi(-1) + F_R phi(+1)],
// Dw the basis's m_wdmFlux (entries -int phi_i' phi_j). Reads stage
// tarvoObject::m_k of the cable and writes derivative stage m_kDot.
//
// One solver serves all cables of a system. Its work arrays (m_force,
// m_envWork) only grow, when a larger cable comes. Per order of the library it
// keeps the lift vectors M^-1 phi(-1), M^-1 phi(+1) and the product M^-1 Dw,
// so that an element needs one small matrix product per component and block;
// they are rebuilt whenever the library's orders, family or points change.

#include <vector>

class cable;
class environment;
class numLib;
class reader;

class riemannSolver {
public:
    /// All three penalty factors 1.0; the library must outlive the solver.
    explicit riemannSolver(const numLib& lib);
    /// As above, then init(in).
    riemannSolver(const numLib& lib, reader& in);

    /// Reads "betaFactor1" (1.0), "betaFactor2" (0.0) and "betaFactor3" (1.0).
    void init(reader& in);

    /// The three equations on line at physical time t, in the order r, q, p.
    void solve(cable* line, const double& t, environment& env);
    /// Position block: p / gamma0 plus the penalty on the position jumps.
    void rEquation(cable* line);
    /// Tangent block: DG derivative of the velocity p / gamma0.
    void qEquation(cable* line);
    /// Momentum block: external force (from env at time t), DG derivative of the
    /// tension vector, then the added-mass correction.
    void nuEquation(cable* line, environment& env, const double& t);

    /// Grows the work arrays for line and rebuilds the operators if the library changed.
    void reserve(const cable& line);

    const numLib& m_numLib;
    std::vector<double> m_force;   // external force per length at the points, d nq values
    int m_nComponents;             // 3 d
    std::vector<double> m_envWork; // 5 d nq values of work space for the environment
    double m_betaFactor1;
    double m_betaFactor2;
    double m_betaFactor3;

private:
    /// Per-order operators of the element formula, (p+1) and (p+1) x (p+1) row-major.
    struct orderOperators {
        std::vector<double> liftUp;     // M^-1 phi(-1)
        std::vector<double> liftDown;   // M^-1 phi(+1)
        std::vector<double> derivative; // M^-1 Dw
        std::vector<double> derivativeColumns; // M^-1 Dw stored column by column
    };

    /// The operators of every order of m_numLib.
    void buildOperators();

    std::vector<orderOperators> m_operators;
    int m_operatorsPMax = -1, m_operatorsPType = -1, m_operatorsQAdded = -1;
};
