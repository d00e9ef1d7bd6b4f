#pragma once
// The time derivative of every unknown of a cable: the discontinuous Galerkin
// right-hand side of the cable equations
//   dr/dt = p / gamma0,   dq/dt = d(p / gamma0)/ds,   dp/dt = dT/ds + f,
// in the cable's current units, with numerical fluxes at the element
// interfaces and the two end records of the cable at its ends.
//
// On an element of length dx every block is advanced by
//   du/dt = (2/dx) M^-1 [Dw F(u) - F_L phi(-1) + F_R phi(+1)] + sources,
// Dw the basis's m_wdmFlux (entries -int phi_i' phi_j), F_L and F_R the
// numerical fluxes at the element's ends. The three equations differ only in
// their description (riemannSolver.cpp): the block they advance, their flux
// function F (none for the position, the velocity p / gamma0 for the tangent,
// the tension vector for the momentum), their penalty kappa = beta c (c =
// sqrt(EA / gamma0), the axial wave speed), their values at the cable ends and
// their sources (p / gamma0 for the position, the external force for the
// momentum). One element loop (equationLoop) runs every description, in the
// order of the method:
//   volume term      (2/dx) M^-1 Dw F(u) of the element
//   interface flux   F_i = (F- + F+)/2 + kappa/2 (u+ - u-) from the traces of
//                    the two elements (position: only kappa/2 (u+ - u-))
//   boundary flux    the end records' velocity or tension at the cable ends
//                    (position: the penalty against the record's position)
//   lift             (2/dx) (F_R M^-1 phi(+1) - F_L M^-1 phi(-1))
//   sources          p / gamma0, or the external force projected to the modes
// and the momentum equation ends with the added-mass correction.
//
// Inputs and outputs: the unknowns of stage tarvoObject::m_k of the cable, its
// end records (m_startBC, m_endBC) and its tension modes (cable::getTension,
// which the system runs before the solver); the environment reads the cable's
// nodal values of this stage (cable::getStrain). The derivatives go to stage
// m_kDot. Intermediates live in the solver's own named workspaces (m_force,
// m_envWork, m_elementWork), never in the cable's work arrays.
//
// One solver serves all cables of a system. Its workspaces only grow, when a
// larger cable comes. Per order of the library it keeps the lift vectors
// M^-1 phi(-1), M^-1 phi(+1) and the product M^-1 Dw, so that an element needs
// one small matrix product per component and block; they are rebuilt whenever
// the library's orders, family or points change.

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
    /// Momentum block: DG derivative of the tension vector plus the external
    /// force (from env at time t), then the added-mass correction.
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
    /// The operators of one element for the equations' element terms.
    struct elementOperators {
        int n, Q, N;            // modes and points of the element, modes per component of the cable
        double scale;           // 2 / dx of the element
        const double* D;        // M^-1 Dw by columns
        const double* fwdTrans; // forward transform by columns
        const double* liftUp;   // M^-1 phi(-1)
        const double* liftDown; // M^-1 phi(+1)
    };
    /// The descriptions of the three equations (riemannSolver.cpp).
    struct positionEquation;
    struct tangentEquation;
    struct momentumEquation;
    /// The element loop that every equation runs.
    template <class Equation> void equationLoop(const cable& line, const Equation& eq);
    /// m_force = the external force per length at the points, in the cable's units.
    void externalForce(cable& line, environment& env, double t);

    /// Per-order operators of the element formula, (p+1) and (p+1) x (p+1) row-major.
    struct orderOperators {
        std::vector<double> liftUp;            // M^-1 phi(-1)
        std::vector<double> liftDown;          // M^-1 phi(+1)
        std::vector<double> derivative;        // M^-1 Dw
        std::vector<double> derivativeColumns; // M^-1 Dw stored column by column
    };

    /// The operators of every order of m_numLib.
    void buildOperators();

    std::vector<orderOperators> m_operators;
    std::vector<double> m_elementWork; // 2 (pMax + 1): products of one element of any order
    int m_operatorsPMax = -1, m_operatorsPType = -1, m_operatorsQAdded = -1;
};
