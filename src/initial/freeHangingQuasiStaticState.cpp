/*
 * Integrates the strain from the line's own weight in closed form, so height and tangent follow
 * from arc length and the pinned end alone. solve refreshes the end positions that setSolution
 * then reads, so it has to run first.
 */
#include "initial/freeHangingQuasiStaticState.h"

#include "cable/cable.h"
#include "io/reader.h"

freeHangingQuasiStaticState::freeHangingQuasiStaticState()
    : m_name("freeHanging"), m_pinnedSide(0) {}

freeHangingQuasiStaticState::freeHangingQuasiStaticState(reader& r, cable* c, environment& env)
    : quasiStaticState(c, env), m_name("freeHanging") {
    m_pinnedSide = reader::read(r.input(), c->m_key + ".IC.pinnedSide", 0);
    requireLength(c, "free-hanging");
    // Comes last because it calls setSolution, which reads m_pinnedSide and m_length.
    apply(c);
}

void freeHangingQuasiStaticState::solve(cable* c) {
    copyEnds(c);
}

void freeHangingQuasiStaticState::setSolution(const std::vector<double>& s, std::vector<double>& r,
                                              std::vector<double>& q, std::vector<double>& v) {
    const int d = m_dimension;
    const int n = static_cast<int>(s.size());
    const double L = m_length;
    const double b = m_weight / m_EA;
    // Zero pins the start and any other value pins the end, as in the branches below.
    const std::vector<double>& pinned = m_pinnedSide == 0 ? m_start : m_end;
    for (int c = 0; c < d - 1; ++c)
        for (int i = 0; i < n; ++i) {
            r[c * n + i] = pinned[c];
            q[c * n + i] = 0.0;
        }
    const int z = d - 1;
    for (int i = 0; i < n; ++i) {
        const double si = s[i];
        if (m_pinnedSide == 0) {
            // free end at s = L below the start; strain b (L - s)
            q[z * n + i] = -(1.0 + b * (L - si));
            // With L = 10, b = 0.01 and si = 10 the drop is 10 * (1 + 0.01 * 5) = 10.5.
            r[z * n + i] = m_start[z] - si * (1.0 + b * (L - si / 2.0));
        } else {
            // free end at s = 0 below the end; strain b s
            q[z * n + i] = 1.0 + b * si;
            // Both subtracted terms vanish at si = L, which puts the last point on m_end.
            r[z * n + i] = m_end[z] - (L - si) - b * (L * L - si * si) / 2.0;
        }
    }
    for (int i = 0; i < d * n; ++i)
        v[i] = 0.0;
}
