#include "initial/preStrainQuasiStaticState.h"

#include <string>

#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"

preStrainQuasiStaticState::preStrainQuasiStaticState()
    : m_name("preStrain"), m_parts(1, 1.0), m_eps(1, 0.0), m_direction(3, 0.0),
      m_midElementBreak(0) {}

preStrainQuasiStaticState::preStrainQuasiStaticState(reader& r, cable* c, environment& env)
    : quasiStaticState(c, env), m_name("preStrain") {
    std::istream& in = r.input();
    const std::string k = c->m_key + ".IC.";
    m_midElementBreak = reader::read(in, "midElementBreak", 0);
    std::vector<double> eps;
    reader::read(in, k + "eps0", eps);
    std::vector<double> parts;
    if (!reader::read(in, k + "parts", parts) || parts.empty()) parts.assign(1, 1.0);
    // A strain of -1 or less folds the line onto a point or turns it inside out.
    for (double e : eps)
        if (!(e > -1.0)) printer::fatalBadValue(k + "eps0", e, "a strain above -1");
    for (double f : parts)
        if (!(f >= 0.0)) printer::fatalBadValue(k + "parts", f, "length fractions of 0 or more");
    direction(c, m_direction);
    const double length = chord();
    if (eps.empty()) {
        requireLength(c, "pre-strain");
        m_parts.assign(1, 1.0);
        m_eps.assign(1, length / m_length - 1.0);
    } else {
        if (parts.size() != eps.size())
            printer::fatalError(k + "eps0 has " + std::to_string(eps.size()) + " values but " + k +
                                "parts has " + std::to_string(parts.size()) +
                                ": give one length fraction per strain.");
        m_parts = parts;
        m_eps = eps;
        double stretch = 1.0;
        for (std::size_t j = 0; j < m_eps.size(); ++j)
            stretch += m_parts[j] * m_eps[j];
        // the stretched parts span the chord when the fractions sum to 1
        m_length = length / stretch;
        c->setLength(m_length);
    }
    apply(c);
}

void preStrainQuasiStaticState::solve(cable* c) {
    copyEnds(c);
    direction(c, m_direction);
}

void preStrainQuasiStaticState::setSolution(const std::vector<double>& s, std::vector<double>& r,
                                            std::vector<double>& q, std::vector<double>& v) {
    const int d = m_dimension;
    const int n = static_cast<int>(s.size());
    const double L = m_length;
    const int last = static_cast<int>(m_parts.size()) - 1;
    // running part j: unstretched start S, stretched start P, unstretched end
    int j = 0;
    double S = 0.0;
    double P = 0.0;
    auto partEnd = [&]() { return S + m_parts[j] * L; };
    auto advance = [&]() {
        P += (1.0 + m_eps[j]) * m_parts[j] * L;
        S += m_parts[j] * L;
        ++j;
    };
    for (int i = 0; i < n; ++i) {
        const double si = s[i];
        // a point on a part boundary belongs to the earlier part
        if (m_midElementBreak != 0)
            while (j < last && si > partEnd() * 1.0000000001)
                advance();
        const double stretch = 1.0 + m_eps[j];
        for (int c = 0; c < d; ++c) {
            r[c * n + i] = m_start[c] + m_direction[c] * (P + stretch * (si - S));
            q[c * n + i] = stretch * m_direction[c];
        }
        // the strain changes only between the two points of an element boundary, at
        // the first boundary at or after the end of the part
        if (m_midElementBreak == 0 && i + 1 < n && s[i + 1] - si < 0.001 &&
            si >= 0.9999999999 * partEnd()) {
            while (j < last && si >= 0.9999999999 * partEnd())
                advance();
        }
    }
    for (int i = 0; i < d * n; ++i)
        v[i] = 0.0;
}
