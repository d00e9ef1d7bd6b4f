#pragma once
// Indicators of the h/p adaptivity and the operations that change a cable's
// mesh and carry its modal solution over to the new mesh.
//
// Mesh changes read the request flags of the elements (element::m_flag,
// m_pFlag). A split replaces an element by its two halves, a merge joins a
// left child (local level < 0) with the right child that follows it (local
// level > 0) when both request it; element ids stay in mesh order. The
// solution is carried over component by component (3 d unknown components,
// d components of m_lag), for every stage block of the unknowns and of the
// time derivatives, so a multi-step scheme keeps its history: splitting
// represents the parent polynomial exactly on both halves, merging and
// lowering an order are L2 projections and raising an order is exact. All
// three keep the integral of every component over the element (for Legendre
// modes Δx times mode 0) unchanged.

class basis;
class cable;
class cableState;
class element;
class numLib;

class adaptivity {
public:
    /// (JL^2 + JR^2) / 8.
    static double errorIndicator(double JL, double JR);
    /// max(JL, JR) / (Δx/2)^((P+1)/2) > 1 (real exponent).
    static bool krivoShock(double JL, double JR, const element& e);
    /// As above; ratio receives min(1, that quotient).
    static bool krivoShock(double JL, double JR, const element& e, double& ratio);
    /// Some of the n values is <= x.
    static bool slack(int n, const double* values, double x);
    /// Squared L2 norm on the reference element of (modes without their top mode) - values at
    /// the basis's points.
    static double elementError(const basis& b, const double* modes, const double* values);
    /// Cancels merge requests of the neighbours e1, e2 that cannot be honoured; true when a
    /// request of e1 was cancelled.
    static bool mergeCheck(element& e1, element& e2);

    /// Splits and merges the elements of state as flagged; sizes follow. True when the mesh
    /// changed. The unknowns are not moved.
    static bool hAdapt(cableState& state);
    /// Applies every order request f with sign * f >= 0 (sign 0: all); true when an order
    /// changed. The unknowns are not moved.
    static bool pAdapt(cableState& state, int sign);
    /// hAdapt of the cable's mesh, carrying its solution over (through m_adaptState).
    static bool hAdapt(cable& line);
    /// pAdapt of the cable's mesh, carrying its solution over (through m_adaptState).
    static bool pAdapt(cable& line, int sign);

    /// Modes of order b (b + 1 values into out) of the polynomial with the modes of order a
    /// (in): exact when b >= a, the L2 projection when b < a.
    static void changeOrder(const numLib& lib, int a, const double* in, int b, double* out);
};
