#pragma once
// Element lengths of a cable mesh graded around the touchdown points of a line
// that rests partly on the seabed. Where the line lifts off the seabed its
// curvature jumps; an element holding that point cannot follow the kink, and
// the stiff one-sided contact at its quadrature points pins its polynomial to
// the seabed. The error then depends on where the touchdown lies inside the
// element, and a uniform mesh converges erratically as the touchdown sweeps
// through its elements. The graded mesh puts small, equal elements over a zone
// around each static touchdown point that covers its motion, fewer over the
// rest of the suspended part and fewest over the grounded part, which is
// straight.

#include <vector>

class meshGrading {
public:
    /// Part of the suspended length S on either side of a touchdown that the zone
    /// around it covers: into the grounded part, and into the suspended part.
    struct zone {
        double grounded = 0.2;
        double suspended = 0.15;
    };

    /// Lengths of N elements over [0, L] for a line grounded on [g0, g1]
    /// (0 <= g0 < g1 <= L; g0 = 0 when the start end rests on the seabed, g1 = L
    /// when the end does). Every element end of the result lies in [0, L] and the
    /// lengths sum to L. The zone around each touchdown (g0 when g0 > 0, g1 when
    /// g1 < L) spans zone.grounded S into the grounded part and zone.suspended S
    /// into the suspended part, S the suspended length on that side; zones that
    /// meet are merged. The elements go to the parts (grounded, zone, suspended)
    /// in proportion to their lengths weighted 0.15, 1 and 0.5, at least one each.
    /// With fewer elements than parts, the touchdown points alone are element
    /// ends; with fewer than those parts too, or without a touchdown, the mesh
    /// is uniform.
    static std::vector<double> touchdownLengths(int N, double L, double g0, double g1,
                                                const zone& z);
    /// The same with the default zone.
    static std::vector<double> touchdownLengths(int N, double L, double g0, double g1);
};
