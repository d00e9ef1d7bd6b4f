#pragma once
// The state at one end of a cable: what the equations need from outside the
// cable there, and the conversion between the cable's units and physical units
// at the vertex exchange.
//
// m_rqv (3 d values, cable units): position, tangent along increasing arc
// length, momentum per unit length; read by the fluxes and the bending
// derivative. m_u (3 d values, physical): the values last handed over by the
// vertex: position, outward tangent (side x tangent), velocity. m_T and m_M (d
// values each, cable units): tension vector and bending moment used at this end.
//
// Sign conventions: the vertex works with outward tangents, and forces and
// moments are multiplied by m_side (-1 at the start, +1 at the end) both on the
// way out and on the way in.

#include <vector>

#include "numerics/matrixOp.h"

class basis;
class dimensionMap;
class globals;

class cableBC {
public:
    /// Evaluates modes at one end of an element.
    using endEvaluator = double (basis::*)(const double* modes) const;

    /// Side +1, empty vectors.
    cableBC();
    /// Side -1 (start) or +1 (end), all vectors zero-filled for the run's dimension.
    cableBC(int side, const globals& settings);

    /// End values handed to the vertex from the modes of the end element (component i of
    /// block b at modes + (b d + i) N): physical position, outward unit tangent, velocity.
    void set_rqv(int N, const double* modes, const dimensionMap& map, const basis& b, double* r,
                 double* q, double* v) const;
    /// Takes the vertex's physical r, outward q, v (d values each) as the end state.
    void set_u(const dimensionMap& map, const double* r, const double* q, const double* v);
    /// End force from the vertex (d physical values) into m_T.
    void set_T(const dimensionMap& map, const double* F);
    /// End moment from the vertex (d physical values) into m_M.
    void set_M(const dimensionMap& map, const double* M);
    /// Physical end force for the vertex from the tension modes of the end element
    /// (components N apart) into out (d values).
    void set_T(int N, const double* modes, const dimensionMap& map, const basis& b,
               double* out) const;
    /// Physical end moment for the vertex from the moments at the end point
    /// (components nq apart) into out (d values).
    void set_M(int nq, const double* moments, const dimensionMap& map, double* out) const;
    /// Cable units to physical: r x L_s, momentum v x p_s / gamma0 (a velocity).
    void setDimensions_rqv(const dimensionMap& map, double* r, double* v) const;
    /// m_rqv = m_u in cable units: position / L_s, velocity x gamma0 / p_s.
    void setDimensions_u(const dimensionMap& map);

    int m_size;
    int m_side;
    std::vector<double> m_rqv;
    std::vector<double> m_u;
    std::vector<double> m_T;
    std::vector<double> m_M;
    std::vector<int> m_connectionType;
    endEvaluator m_evalEnd;
    /// Length of a d-component vector.
    matrixOp::normKernel m_l2Norm;
};
