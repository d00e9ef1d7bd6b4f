#pragma once
// Slope limiting of one cable. The base limits nothing (m_on false); the
// derived limiters reduce the linear mode a_k of elements of order 1 when it is
// steeper than the differences of the neighbouring element means allow, so
// the modal solution gains no new extrema near steep gradients. Elements of
// order 2 or more are never changed.
//
// Works on the unknowns of stage tarvoObject::m_k, component by component
// (3 d components: position, tangent, momentum); the outer values at the two
// cable ends are the end records' m_rqv.

class cable;

class limiter {
public:
    limiter();
    virtual ~limiter();

    /// Limits the slope a given the mean differences to the left and right neighbours;
    /// true when a was reduced. The base does nothing.
    virtual bool limit1stOrder(const double& dMinus, const double& dPlus, double& a,
                               const double& scale);

    /// limitProperty on every component of the current stage; true when any was reduced.
    bool limit(cable& line);
    /// One component of N modes (element after element) with the outer values at both ends.
    bool limitProperty(cable& line, double* modes, const double& left, const double& right);

    /// 1 when |a| <= 1e-10, else min(x/a, y/a) clamped to [0, 1].
    static double minModScale(const double& x, const double& y, const double& a);
    /// 0 when |x + y| <= 1e-10, else x/(x + y) clamped to [0, 1].
    static double f(const double& x, const double& y);

    bool m_on;
};
