#include "initial/quasiStaticState.h"

#include <algorithm>
#include <cmath>

#include "cable/cable.h"
#include "environment/environment.h"
#include "io/globals.h"
#include "io/printer.h"
#include "material/materialModel.h"

quasiStaticState::quasiStaticState()
    : m_dimension(3), m_gravity(9.81), m_EA(0.0), m_weight(0.0), m_length(0.0), m_seabed(-1e8),
      m_start(3, 0.0), m_end(3, 0.0) {}

quasiStaticState::quasiStaticState(cable* c, environment& env)
    : m_dimension(env.m_globals->m_dimensionNumber),
      m_gravity(env.m_globals->m_g.empty() ? 0.0 : -env.m_globals->m_g.back()),
      m_EA(c->m_material->m_EA), m_weight(m_gravity * c->m_gammaWet), m_length(c->m_length),
      m_seabed(env.m_groundLevel) {
    copyEnds(c);
}

quasiStaticState::~quasiStaticState() = default;

void quasiStaticState::setSolution(const std::vector<double>&, std::vector<double>&,
                                   std::vector<double>&, std::vector<double>&) {}

void quasiStaticState::solve(cable*) {}

void quasiStaticState::settle(const std::vector<double>&, std::vector<double>&) const {}

void quasiStaticState::copyEnds(cable* c) {
    const int d = m_dimension;
    m_start.assign(c->m_startBC.m_u.begin(), c->m_startBC.m_u.begin() + d);
    m_end.assign(c->m_endBC.m_u.begin(), c->m_endBC.m_u.begin() + d);
}

void quasiStaticState::apply(cable* c) {
    solve(c);
    const std::vector<double> s = c->sPlot();
    const std::size_t n = m_dimension * s.size();
    std::vector<double> r(n, 0.0);
    std::vector<double> q(n, 0.0);
    std::vector<double> v(n, 0.0);
    setSolution(s, r, q, v);
    settle(s, r);
    if (!m_matchStrain) {
        c->setInitialCondition(r.data(), q.data(), v.data());
        return;
    }
    // The strain the line sees is |q| - 1 at the points: a projected tangent that cuts
    // through a tight bend is shorter or longer there, and at a high EA that error is a
    // large tension. The shape's own |q| is imposed on the loaded tangent instead.
    const int d = m_dimension;
    const std::size_t np = s.size();
    std::vector<double> length(np, 0.0);
    for (std::size_t i = 0; i < np; ++i) {
        double sum = 0.0;
        for (int k = 0; k < d; ++k)
            sum += q[k * np + i] * q[k * np + i];
        length[i] = std::sqrt(sum);
    }
    // The seabed acts at the points, one-sided and stiff: a projected height that dips a
    // few centimetres below the resting depth near a touchdown, or lifts off it, is a
    // contact force many times the line's weight. The heights are fitted with the points
    // on the seabed weighing a hundred times the suspended ones, so those stay at their
    // resting depth; positions do not enter the tension, which stays the tangent's.
    std::vector<double> weight(np, 1.0);
    bool grounded = false;
    for (std::size_t i = 0; i < np; ++i)
        if (r[(d - 1) * np + i] <= m_seabed + 1e-9 * (1.0 + std::fabs(m_seabed))) {
            weight[i] = 100.0;
            grounded = true;
        }
    c->setInitialCondition(r.data(), q.data(), v.data(), length.data(),
                           grounded ? weight.data() : nullptr);
}

void quasiStaticState::set(cable* c) {
    if (!c->m_isDimensional) c->switchDimensions();
    apply(c);
}

void quasiStaticState::solve(cable* c, const std::vector<double>& s, std::vector<double>& r,
                             std::vector<double>& v) {
    const std::size_t n = m_dimension * s.size();
    r.assign(n, 0.0);
    v.assign(n, 0.0);
    m_q.assign(n, 0.0);
    solve(c);
    setSolution(s, r, m_q, v);
}

double quasiStaticState::chord() const {
    double sum = 0.0;
    for (int c = 0; c < m_dimension; ++c)
        sum += (m_end[c] - m_start[c]) * (m_end[c] - m_start[c]);
    return std::sqrt(sum);
}

void quasiStaticState::direction(cable* c, std::vector<double>& e) const {
    const double length = chord();
    if (!(length > 0.0))
        printer::fatalError("The initial condition of " + c->m_key +
                            " needs distinct end points: both ends are at the same position.");
    e.resize(m_dimension);
    for (int k = 0; k < m_dimension; ++k)
        e[k] = (m_end[k] - m_start[k]) / length;
}

void quasiStaticState::requireLength(cable* c, const std::string& typeName) const {
    if (!(m_length > 0.0))
        printer::fatalError("The " + typeName + " initial condition of " + c->m_key +
                            " needs a positive length: set " + c->m_key + ".length.");
}
