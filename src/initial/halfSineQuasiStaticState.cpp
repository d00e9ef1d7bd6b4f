/*
 * Lays a strained straight line along the chord and adds a sine to its vertical component, with
 * the tangent as the matching derivative. The constructor derives the cable length from the chord
 * before applying the shape. Later calls to solve refresh only the ends and direction, so m_length
 * and m_chord keep their first values.
 */
#include "initial/halfSineQuasiStaticState.h"

#include <cmath>

#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"

namespace {
constexpr double pi = 3.141592653589793;
}

halfSineQuasiStaticState::halfSineQuasiStaticState()
    : m_name("halfSine"), m_amplitude(0.0), m_halfPeriods(1.0), m_eps0(0.0), m_sStart(0.0),
      m_sEnd(1.0), m_offset(0.0), m_phase(0.0), m_chord(0.0), m_wholeLine(true),
      m_direction(3, 0.0) {}

halfSineQuasiStaticState::halfSineQuasiStaticState(reader& r, cable* c, environment& env)
    : quasiStaticState(c, env), m_name("halfSine") {
    std::istream& in = r.input();
    const std::string k = c->m_key + ".IC.";
    m_amplitude = reader::read(in, k + "amplitude", 0.0);
    // Counted in half periods: the default of 0.5 periods becomes 1, a single arch at zero phase.
    m_halfPeriods = 2.0 * reader::read(in, k + "periods", 0.5);
    m_eps0 = reader::read(in, k + "eps0", 0.0);
    // The negated test also rejects NaN; a strain of -1 would make the length below a division by
    // zero.
    if (!(m_eps0 > -1.0)) printer::fatalBadValue(k + "eps0", m_eps0, "a strain above -1");
    m_sStart = reader::read(in, k + "sStart", 0.0);
    m_sEnd = reader::read(in, k + "sEnd", 1.0);
    m_offset = reader::read(in, k + "offset", 0.0);
    m_phase = reader::read(in, k + "phase", 0.0);
    m_wholeLine = m_sStart == 0.0 && m_sEnd == 1.0;
    if (!(m_sEnd > m_sStart))
        printer::fatalError(k + "sEnd must be larger than " + k + "sStart (the sine of " +
                            c->m_key + " needs a range of positive length).");
    direction(c, m_direction);
    m_chord = chord();
    // the chord is the pre-strained line
    m_length = m_chord / (1.0 + m_eps0);
    c->setLength(m_length);
    apply(c);
}

void halfSineQuasiStaticState::solve(cable* c) {
    copyEnds(c);
    direction(c, m_direction);
}

void halfSineQuasiStaticState::setSolution(const std::vector<double>& s, std::vector<double>& r,
                                           std::vector<double>& q, std::vector<double>& v) {
    const int d = m_dimension;
    const int n = static_cast<int>(s.size());
    const double L = m_length;
    const double stretch = 1.0 + m_eps0;
    const double from = m_sStart * L;
    const double to = m_sEnd * L;
    const double width = (m_sEnd - m_sStart) * L;
    for (int c = 0; c < d - 1; ++c)
        for (int i = 0; i < n; ++i) {
            r[c * n + i] = m_start[c] + stretch * m_direction[c] * s[i];
            q[c * n + i] = stretch * m_direction[c];
        }
    const int z = d - 1;
    for (int i = 0; i < n; ++i) {
        r[z * n + i] = m_start[z] + stretch * m_direction[z] * s[i];
        q[z * n + i] = stretch * m_direction[z];
        // The whole-line flag bypasses the range test, so a last point that rounding puts just
        // beyond L still gets its deflection.
        if (m_wholeLine || (from <= s[i] && s[i] <= to)) {
            // The phase is in degrees. With one half period and zero phase, theta is pi/2 at
            // mid-range, where the sine peaks.
            const double theta =
                ((s[i] - from) / width) * m_halfPeriods * pi + pi * m_phase / 180.0;
            r[z * n + i] += (std::sin(theta) + m_offset) * m_amplitude;
            // The chain rule supplies the factor m_halfPeriods * pi / width, the derivative of
            // theta with respect to s.
            q[z * n + i] += m_amplitude * std::cos(theta) * m_halfPeriods * pi / width;
        }
    }
    for (int i = 0; i < d * n; ++i)
        v[i] = 0.0;
}
