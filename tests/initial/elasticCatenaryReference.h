#pragma once
// An elastic catenary with frictionless seabed contact solved independently of
// tarvo's catenary code, for the tests: the end tensions come from the closed-form
// span and rise relations of one line in its vertical plane (own Newton iteration
// with a central-difference Jacobian), and the shape from integrating
//   dx/ds = H/T + H/EA,  dz/ds = Vs/T + Vs/EA,  T = sqrt(H^2 + Vs^2)
// along the unstretched arc length with classical Runge-Kutta steps, Vs being the
// vertical tension component (negative on a branch that descends to its vertex,
// zero on the seabed).

#include <cmath>
#include <vector>

namespace catenaryReference {

struct line {
    double w;      // submerged weight per length, > 0
    double EA;     // axial stiffness
    double L;      // unstretched length
    double X;      // horizontal span
    double Z;      // rise of the end over the start
    double height; // height of the start above the seabed (> 0), or 0 when it lies on it
    bool grounded; // part of the line rests on the seabed
};

struct solution {
    double H;       // horizontal tension
    double V;       // vertical tension at the end
    double touch;   // arc length where the line reaches its lowest point or the seabed
    double liftOff; // arc length where the line leaves the seabed (= touch when suspended)
    int iterations;
};

// Suspended length of a branch whose vertex lies on the seabed and whose upper end
// is the given height above it: a (sqrt(1 + (s/a)^2) - 1) + w s^2/(2 EA) = height.
inline double branchLength(const line& c, double H, double height) {
    if (height <= 0.0) return 0.0;
    const double a = H / c.w;
    double s = std::sqrt(height * (height + 2.0 * a));
    for (int k = 0; k < 100; ++k) {
        const double f =
            a * (std::sqrt(1.0 + (s / a) * (s / a)) - 1.0) + c.w * s * s / (2.0 * c.EA) - height;
        const double df = (s / a) / std::sqrt(1.0 + (s / a) * (s / a)) + c.w * s / c.EA;
        const double step = f / df;
        s -= step;
        if (std::fabs(step) < 1e-14 * (1.0 + s)) break;
    }
    return s;
}

// Span and rise of the line for (H, V).
inline void spanAndRise(const line& c, double H, double V, double& X, double& Z) {
    const double a = H / c.w;
    if (c.grounded) {
        const double s2 = V / c.w;
        const double s1 = branchLength(c, H, c.height);
        X = a * std::asinh(s1 / a) + a * std::asinh(s2 / a) + (c.L - s1 - s2) + H * c.L / c.EA;
        Z = a * (std::sqrt(1.0 + (s2 / a) * (s2 / a)) - 1.0) + c.w * s2 * s2 / (2.0 * c.EA) -
            c.height;
    } else {
        const double VA = V - c.w * c.L; // vertical tension at the start (negative: pulls down)
        X = a * (std::asinh(V / H) - std::asinh(VA / H)) + H * c.L / c.EA;
        Z = a * (std::sqrt(1.0 + (V / H) * (V / H)) - std::sqrt(1.0 + (VA / H) * (VA / H))) +
            (V * c.L - 0.5 * c.w * c.L * c.L) / c.EA;
    }
}

inline solution solve(const line& c, double H0, double V0) {
    double H = H0;
    double V = V0;
    int k = 0;
    for (; k < 200; ++k) {
        double X, Z;
        spanAndRise(c, H, V, X, Z);
        const double r0 = X - c.X;
        const double r1 = Z - c.Z;
        if (std::hypot(r0, r1) < 1e-11) break;
        const double hH = 1e-6 * H;
        const double hV = 1e-6 * std::fabs(V) + 1e-3;
        double Xp, Zp, Xm, Zm, Xq, Zq, Xn, Zn;
        spanAndRise(c, H + hH, V, Xp, Zp);
        spanAndRise(c, H - hH, V, Xm, Zm);
        spanAndRise(c, H, V + hV, Xq, Zq);
        spanAndRise(c, H, V - hV, Xn, Zn);
        const double a = (Xp - Xm) / (2 * hH), b = (Xq - Xn) / (2 * hV);
        const double d = (Zp - Zm) / (2 * hH), e = (Zq - Zn) / (2 * hV);
        const double det = a * e - b * d;
        H -= (e * r0 - b * r1) / det;
        V -= (-d * r0 + a * r1) / det;
    }
    solution out;
    out.H = H;
    out.V = V;
    out.iterations = k;
    if (c.grounded) {
        out.touch = branchLength(c, H, c.height);
        out.liftOff = c.L - V / c.w;
    } else {
        out.touch = c.L - V / c.w;
        out.liftOff = out.touch;
    }
    return out;
}

// Positions (horizontal distance from the start along the span, height over the
// start) at the ascending arc lengths s, by Runge-Kutta steps of at most ds that
// stop at the kinks of Vs.
inline void shape(const line& c, const solution& sol, const std::vector<double>& s,
                  std::vector<double>& x, std::vector<double>& z, double ds = 0.01) {
    auto vs = [&](double t) {
        if (t <= sol.touch) return c.w * (t - sol.touch);
        if (t < sol.liftOff) return 0.0;
        return c.w * (t - sol.liftOff);
    };
    auto rhs = [&](double t, double& dx, double& dz) {
        const double v = vs(t);
        const double T = std::sqrt(sol.H * sol.H + v * v);
        dx = sol.H / T + sol.H / c.EA;
        dz = v / T + v / c.EA;
    };
    auto advance = [&](double& t, double& px, double& pz, double to) {
        while (t < to) {
            const double h = std::fmin(ds, to - t);
            double k1x, k1z, k2x, k2z, k3x, k3z, k4x, k4z;
            rhs(t, k1x, k1z);
            rhs(t + h / 2, k2x, k2z);
            rhs(t + h / 2, k3x, k3z);
            rhs(t + h, k4x, k4z);
            px += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
            pz += h / 6 * (k1z + 2 * k2z + 2 * k3z + k4z);
            t += h;
        }
    };
    x.assign(s.size(), 0.0);
    z.assign(s.size(), 0.0);
    double t = 0.0, px = 0.0, pz = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        for (double kink : {sol.touch, sol.liftOff})
            if (kink > t && kink < s[i]) advance(t, px, pz, kink);
        advance(t, px, pz, s[i]);
        x[i] = px;
        z[i] = pz;
    }
}

} // namespace catenaryReference
