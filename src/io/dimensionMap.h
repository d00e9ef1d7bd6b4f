#pragma once
// Scales between physical units and the non-dimensional units of one owner
// (a cable): length L, mass per unit length m and force F, with the derived
// velocity c = sqrt(F/m), momentum m c and time L/c. The conversions rescale n
// values in place; products and quotients are formed scale first, then value.
// The origin and the extra value are stored for the owner and not used here.

#include <vector>

class dimensionMap {
public:
    /// Unit scales (every conversion is the identity), origin (0, 0, 0), extra value r.
    explicit dimensionMap(const double& r = 1.0);
    dimensionMap(const double& L, const double& m, const double& F, std::vector<double> origin,
                 const double& r);

    /// Stores the five inputs and derives the velocity, momentum and time scales.
    void set(const double& L, const double& m, const double& F, std::vector<double> origin,
             const double& r);

    void makeDimPosition(const int& n, double* v) const;
    void makeNonDimPosition(const int& n, double* v) const;
    void makeDimVelocity(const int& n, double* v) const;
    void makeNonDimVelocity(const int& n, double* v) const;
    void makeDimForce(const int& n, double* v) const;
    void makeNonDimForce(const int& n, double* v) const;
    void makeDimTorque(const int& n, double* v) const;
    void makeNonDimTorque(const int& n, double* v) const;
    void makeDimForcePerMeter(const int& n, double* v) const;
    void makeNonDimForcePerMeter(const int& n, double* v) const;
    void makeDimMomentum(const int& n, double* v) const;
    void makeNonDimMomentum(const int& n, double* v) const;
    /// v <- ((m c) s) v.
    void makeDimMomentumAndScale(const int& n, double* v, const double& s) const;
    /// v <- (v s) / (m c).
    void makeNonDimMomentumAndScale(const int& n, double* v, const double& s) const;

    double m_lengthScale;         // L (m per unit length)
    double m_massScale;           // m (kg/m)
    double m_forceScale;          // F (N)
    std::vector<double> m_origin; // d values, owner's reference point
    double m_velocityScale;       // c = sqrt(F/m)
    double m_momentumScale;       // m c
    double m_timeScale;           // L / c
    double m_extraValue;          // owner's value (a cable: physical mass per length)
};
