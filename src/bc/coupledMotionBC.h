#pragma once
// The motion of a condition driven by an external solver, written once for
// the coupled point ("externalPoint") and the coupled body
// ("externalRigidBody"). The kind turns the external values of one coupling
// time level into m_nValues placed values (place) and, when the solver also
// sends their rates, into the placed rates (placeRates).
//
// The motion over the lagged interval [tS, tE] = [lagTime(t0, t1),
// lagTime(t1, t2)] is, per placed value j,
//
//   positions only: x_j(t) = x0_j + (u0_j + a_j tau / 2) tau, tau = t - tS,
//                   with the start state (x0, u0) at tS and a such that the
//                   motion passes through the newest placed value at t2;
//   with rates:     the cubic Hermite through value and rate at the host
//                   times t0, t1 and t2, piece by piece ([t0, t1], [t1, t2]),
//
// and frozen at the edges of the interval. The call kinds are those of
// checkTimeStepType: 2 rest at the newest point; 0 the next interval follows
// the previous one and starts from its carried state; 1 the same start with a
// new target (a repeated step); 3 any other call, which starts on the line
// through the two older points.
//
// The carried state is the state the next interval starts from: the value
// the motion reaches at tE, and as rate the derivative at tE of the quadratic
// through the three latest host points (with rates: the motion's own). The
// motion's own end rate is not carried: it alternates its error from one
// interval to the next instead of letting it decay. The carried state depends
// only on the latest call, so a repeated step leaves no trace of the
// rejected iterate.

#include <vector>

#include "bc/boundaryCondition.h"

class coupledMotionBC : public boundaryCondition {
public:
    coupledMotionBC();
    coupledMotionBC(reader& r, const std::string& name);

    void evaluate(const double& t) override;
    /// Coupling update with times t0 <= t1 <= t2 and the external values at each.
    void setCoefficients(const double& t0, const double& t1, const double& t2, const double* x0,
                         const double* x1, const double* x2) override;
    /// As above with the external rates at the three times as well.
    void setCoefficients(const double& t0, const double& t1, const double& t2, const double* x0,
                         const double* x1, const double* x2, const double* v0, const double* v1,
                         const double* v2) override;
    using boundaryCondition::setCoefficients;

    /// Acceleration that brings the start state to the values held in m_values at time t.
    void updateAcceleration(const double& t);

    std::vector<double> m_startValue;
    std::vector<double> m_startVelocity;
    std::vector<double> m_acceleration;
    double m_quadFactor;
    int m_nValues;

    /// State the next interval starts from (value and rate at m_endTime).
    std::vector<double> m_carryValue;
    std::vector<double> m_carryVelocity;
    /// True while the motion is the Hermite through the host's values and rates.
    bool m_hermite;

protected:
    /// Sizes every buffer for n placed values (m_values and m_velocities too).
    void resizeMotion(int n);
    /// Rest at the placed values p from time t on.
    void restAtPlaced(const double& t, const double* p);
    /// Writes the m_nValues placed values of one level of external values.
    virtual void place(const double* external, double* out) = 0;
    /// Writes the placed rates of one level of external values and rates; place
    /// has just been called with the same external values.
    virtual void placeRates(const double* external, const double* rates, double* out) = 0;

private:
    /// Value and rate of the Hermite motion at time t.
    void hermiteAt(double t, double* x, double* v) const;
    /// Value and rate of the quadratic motion at time t.
    void quadraticAt(double t, double* x, double* v) const;

    // Host times and placed values and rates of the Hermite motion, level after level.
    double m_hostTimes[3];
    std::vector<double> m_hostValues;
    std::vector<double> m_hostRates;
    // Work arrays of the placed values of the three levels.
    std::vector<double> m_placed;
};
