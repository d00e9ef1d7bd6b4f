#pragma once
// Axial law of a cable type: turns strain and strain rate at a point into the
// magnitude of the axial force, and gives the stiffness dT/depsilon used for
// the stable time step. The base class is itself a usable law (linear elastic
// with linear damping) and carries the parameters every law shares.
//
// Invariant: m_isDimensional tells which unit system the parameters are in;
// makeNonDim and makeDim convert only when the flag says the conversion is
// due, so calling either twice in a row converts once.

#include <string>

class reader;

class materialModel {
public:
    materialModel();
    /// Reads prefix + ".EA", ".EI" and ".xi" (default 0). EA is required unless
    /// defaultEA is positive (a line type from the line library supplies it).
    materialModel(reader& r, const std::string& prefix, double defaultEA = 0.0);
    virtual ~materialModel();

    /// Tension T for strain eps and strain rate epsDot.
    virtual void getForce(const double& eps, const double& epsDot, double& T);
    /// The point law applied to n points in order; the time is not used.
    virtual void getForce(const int& n, const double& time, const double* eps, const double* epsDot,
                          double* T);
    /// Hook for laws with memory, called once at the start of a run.
    virtual void init(const int& n, const double& time, const double* eps, const double* epsDot);
    /// Hook for laws with memory, called when the system adapts.
    virtual void update(const double& time, const double* eps, const double* epsDot);
    /// To non-dimensional units: force scale F, time scale tau, length scale L.
    virtual void makeNonDim(const double& F, const double& tau, const double& L);
    /// Back to physical units with the same scales.
    virtual void makeDim(const double& F, const double& tau, const double& L);
    /// Stiffness dT/depsilon at strain eps.
    virtual double dTdEpsilon(const double& eps);
    /// Smallest strain the law is meant for (a cable cannot shorten below zero length).
    virtual double minStrain();
    /// Largest coefficient of the strain rate in the tension, N s: the strength of
    /// the law's internal damping, which limits the stable time step on fine meshes.
    virtual double dampingCoefficient() const;
    /// True for laws that keep a strain history (the init and update hooks do
    /// work); the cable then evaluates the strain for them when the system adapts.
    virtual bool hasMemory() const;

    double m_EA;
    double m_xi;
    double m_EI;
    /// Strain band [0, m_smoothStrain] over which a law that switches its tension off
    /// at zero strain (biLinear) switches it smoothly (C1) instead; 0: a sharp switch.
    /// Set by the implicit scheme, whose Newton iteration needs a differentiable law.
    double m_smoothStrain = 0.0;
    bool m_isDimensional;
};
