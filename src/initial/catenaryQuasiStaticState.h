#pragma once
// Elastic catenary between the two ends of a cable under its submerged weight
// w, lying partly on a flat seabed when long enough. The line is solved in the
// vertical plane through its ends; the unknowns are the horizontal tension H
// (constant along the line) and the vertical tension V at the end (arc length
// L). From (H, V): a = H/|w|, s_end = V/w (suspended length below the end,
// from its vertex), s_start (suspended length from the start down to its
// vertex); the part between s_start and L - s_end rests on the seabed.
// m_unknowns = (H, V, s_start, s_end). All quantities physical (N, m).
//
// The maths (evaluateCatenary, preconditioner, solveCatenary, setSolution)
// uses the members only, so a state built from plain line data is solved and
// evaluated without any cable.

#include <string>
#include <vector>

#include "initial/quasiStaticState.h"

class reader;

class catenaryQuasiStaticState : public quasiStaticState {
public:
    /// Solves the cable's catenary from the grid's best point and applies it; reads
    /// <cable>.IC.matchStrain (default 1: the loaded tangent keeps the catenary's strain).
    catenaryQuasiStaticState(reader& r, cable* c, environment& env);
    /// Plain line data (d = 2 or 3; start, end d values each); checks the data like the
    /// cable constructor (fatal errors included) and leaves m_unknowns zero.
    catenaryQuasiStaticState(int d, double g, double EA, double w, double L, double seabed,
                             const std::vector<double>& start, const std::vector<double>& end);

    /// Ends from the cable's end records, then span, rise and depth.
    void updateTarget(cable* c);
    /// Span, rise and depth from m_start, m_end and m_seabed; fatal for d = 1.
    void updateTarget();

    /// x = (H, V) -> out = (span, rise, s_start, s_end).
    void evaluateCatenary(const double* x, double* out) const;
    /// (H, V, s_start, s_end) of the best point of the logarithmic (H, V) grid for
    /// target = (X, Z): smallest residual, first in loop order on ties.
    std::vector<double> preconditioner(const std::vector<double>& target) const;
    /// Newton iteration from (x[0], x[1]) towards target = (X, Z); x = (H, V, s_start, s_end)
    /// on return, always finite when the start point evaluates finite.
    void solveCatenary(const std::vector<double>& target, std::vector<double>& x) const;

    /// Newton from m_unknowns towards (m_span, m_rise) into m_unknowns. A root on which
    /// the line would still lie on the seabed at its end (s_end < 0 beyond a grounded
    /// part, so the shape misses the end point) is replaced by the root found from
    /// (H, -V) when that one is consistent.
    void solve();
    /// updateTarget, then solve(); fatal, naming the cable, if no finite solution exists.
    void solve(cable* c) override;
    /// True when (H, V, s_start, s_end) has a grounded part and s_end < 0.
    bool endOnSeabed(const std::vector<double>& x) const;
    /// Shape of m_unknowns at the arc lengths s (ascending), r, q, v sized d*s.size().
    void setSolution(const std::vector<double>& s, std::vector<double>& r, std::vector<double>& q,
                     std::vector<double>& v) override;
    /// Height of the lowest point of the line shape of m_unknowns over 0 <= s <= L.
    double lowestPoint() const;
    /// Tension magnitude [N] of the solved catenary at unstretched arc length s [m].
    double tensionAt(double s) const;
    /// Lowers the grounded points of r by the resting penetration of the seabed.
    void settle(const std::vector<double>& s, std::vector<double>& r) const override;
    /// True when m_unknowns leave no part of the line on the seabed.
    bool fullySuspended() const;
    /// Solves the catenary and grades the cable's mesh around its touchdown points
    /// (meshGrading::touchdownLengths); a fully suspended line keeps its mesh.
    void gradeMesh(cable* c);

    // Elementary functions of one branch: s from its vertex (may be negative),
    // r a direction factor, x0 and z0 offsets; a = H/|w|, e = w/(2 EA).
    double catenaryX(double s, double a, double r, double x0) const;
    double catenaryZ(double s, double a, double e, double z0) const;
    double catenaryDX(double s, double a, double r) const;
    double catenaryDZ(double s, double a, double e) const;

    std::string m_name;
    std::vector<double> m_unknowns;
    double m_span;
    double m_rise;
    double m_depth;

    /// Number of Newton iterations allowed.
    static constexpr int maxIterations = 500;

    /// Warning naming the cable, once per state, when a fully suspended solution passes
    /// below the seabed.
    void checkSeabed(const std::string& cableName);

private:
    /// Fatal when the line is too long for its ends, has no weight or gravity is off.
    void checkLine() const;

    bool m_seabedWarned = false;
    /// Depth below the seabed at which the ground carries the grounded part's weight.
    double m_penetration = 0.0;
};
