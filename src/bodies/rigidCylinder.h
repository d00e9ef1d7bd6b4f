#pragma once
// A slender circular cylinder whose axis is the body-frame z axis, with the
// reference point (master vertex) on the axis. It translates and rotates under
// the cable loads, buoyancy at its centre of buoyancy (0, 0, z_b), weight at
// the reference point, added mass and Froude-Krylov inertia, axial drag, roll
// damping and cross-flow drag, either integrated over 7 Gauss-Lobatto points
// along the axis or lumped (decoupled).
//
// Probe points: 8, the reference point then the 7 axial points
// r + zeta_i e (e the body z axis in the world, zeta_i = xi_i h / 2 + z_b for
// the GLL points xi_i of [-1, 1]). The equations use the fluid at point 0 only.
//
// m_invMassMatrix is the 6 x 6 inverse (row-major, body frame, about the
// reference point) of the mass matrix of the solid body plus a transverse
// added mass m_a1 acting at (0, 0, z_b) with the added inertia m_a1 h^2 / 12
// of a uniform line, and an axial added mass m_a2; I_2 alone resists roll.
//
// A surface-piercing cylinder (".surfacePiercing") takes buoyancy, added mass,
// Froude-Krylov inertia and drag from its submerged part only: the length of
// its axis below the water surface (still water level plus the wave elevation
// where the axis crosses it). The centre of buoyancy is the centroid of that
// part, exact while the water plane cuts the side wall only; the mass matrix
// follows the wetted length at every evaluation.

#include <vector>

#include "bodies/dynamicRigidBody.h"

class rigidCylinder : public dynamicRigidBody {
public:
    /// Reads the cylinder keys under name (after those of every body). Fatal without a
    /// height or diameter, with inertia not of 2, ".CM" not of 2 or ".CD" not of 3 numbers,
    /// and for a singular mass matrix.
    rigidCylinder(reader& input, const std::string& name);
    ~rigidCylinder() override;

    /// Derivatives of all 13 state values at time t into stage m_kDot.
    void solve(const double& t, environment& env) override;
    /// out = the 8 probe points as (x, y, z) triples; returns 8.
    int getQuadPoints(double* out) override;

    /// load (6, body frame) += axial drag, roll damping and cross-flow drag for the fluid
    /// velocity w (3, body frame) at the reference point.
    void dragForce(double* w, double* load);
    /// load += cross-flow drag integrated along the axis for the relative velocity w (3).
    void solveCDN(double* w, double* load);
    /// load += Froude-Krylov and added-mass force of the fluid acceleration a (3, body frame).
    void addedMassFK(double* a, double* load);
    /// Reads ".CM" and builds m_fkFactors and m_invMassMatrix.
    void readAddedMass(reader& input);
    /// Moments of inertia of a solid cylinder of uniform density about the reference point.
    void setSolidInertia();
    /// m_invMassMatrix and m_fkFactors for the displaced volume Vw with the transverse
    /// added mass at axial position zc, spread uniformly over the wetted length Lw.
    void setMassMatrix(double Vw, double zc, double Lw);
    /// Surface piercing: the wetted part of the axis, the centre of buoyancy and the mass
    /// matrix for the pose of stage m_k at time t.
    void updateWettedPart(const double& t, environment& env);

    std::vector<double> m_dragFactors;
    std::vector<double> m_fkFactors;
    double m_diameter;
    double m_height;
    double m_cob;
    std::vector<double> m_axialPoints;
    std::vector<double> m_axialWeights;
    std::vector<double> m_inertia;
    std::vector<double> m_invMassMatrix;
    int m_nAxialPoints;
    bool m_decoupledDrag;

    bool m_surfacePiercing;
    double m_waterLevel;           // still water level of the run, m
    double m_rhoWater;             // water density of the run, kg/m^3
    std::vector<double> m_CM;      // [transverse, axial] added-mass coefficients
    std::vector<double> m_CD;      // the three drag coefficients
    std::vector<double> m_axialXi; // GLL points on [-1, 1]
    // The wetted part: fraction of the length, its middle and half length on
    // the axis, the integration points of the cross-flow drag on it, and the
    // centre of buoyancy (body frame). Without surface piercing the whole length.
    double m_wetFraction;
    double m_wetMiddle;
    double m_wetHalfLength;
    std::vector<double> m_wetPoints;
    double m_buoyancyCentre[3];

protected:
    void setProbePositions() override;
};
