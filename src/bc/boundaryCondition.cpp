/*
 * Reads and checks the settings shared by the condition kinds, then serves the vertex from
 * per-component buffers and keeps the force it hands back for the coupling. Derived classes fill
 * m_values and m_velocities in evaluate; vertexValues and vertexForces copy them out through
 * localIndex. The coupling hooks do nothing here, while lagTime and checkTimeStepType give derived
 * kinds the timing of a coupled interval. The ramp functions scale values in place and adjust
 * their rates to match.
 */
#include "bc/boundaryCondition.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"
#include "numerics/matrixOp.h"

namespace {
const double pi = 3.141592653589793;

// Callers such as readThree continue as if the length were valid after this call, so
// printer::fatalError must not return.
[[noreturn]] void wrongLength(const std::string& key, const std::string& expected, size_t found) {
    std::ostringstream msg;
    msg << "Expected " << expected << " for input " << key << ". Found length " << found;
    printer::fatalError(msg.str());
}
} // namespace

boundaryCondition::boundaryCondition()
    : m_dim(0), m_vertex(-1), m_startTime(0.0), m_endTime(1e32), m_rampTime(0.0), m_dampTime(0.0),
      m_staggerFraction(0.0), m_outValues(3, 0.0) {}

boundaryCondition::boundaryCondition(reader& r, const std::string& name)
    : m_name(name), m_dim(3), m_vertex(-1), m_startTime(0.0), m_endTime(1e32), m_rampTime(0.0),
      m_dampTime(0.0), m_staggerFraction(0.0), m_dimMap(r.settings().m_dimMap) {
    std::istream& in = r.input();

    m_dim = reader::read(in, "dimensionNumber", 3);
    // Checked before any buffer is sized or indexed by m_dim; a negative value would become a huge
    // size in assign.
    if (m_dim < 1 || m_dim > 3) {
        std::ostringstream msg;
        msg << "Input dimensionNumber must be 1, 2 or 3. Found " << m_dim;
        printer::fatalError(msg.str());
    }
    m_dofType.assign(m_dim, 1);
    m_clamp.assign(m_dim, 2);

    const double startAll = reader::read(in, "startTime", 0.0);
    const double endAll = reader::read(in, "endTime", 1e32);
    // The condition's own key wins over the input-wide startTime, which serves only as its
    // default; endTime works the same way.
    m_startTime = reader::read(in, name + ".startTime", startAll);
    m_endTime = reader::read(in, name + ".endTime", endAll);
    m_rampTime = reader::read(in, name + ".rampTime", 0.0);
    // The negated comparison also rejects NaN, which a plain test for negative values would let
    // through.
    if (!(m_rampTime >= 0.0))
        printer::fatalBadValue(name + ".rampTime", m_rampTime, "zero (no ramp) or positive [s]");
    // The default must be const: a modifiable one selects the read that
    // stores into it and returns whether the key was found.
    const double dampDefault = m_endTime;
    // The input gives an absolute time, stored here relative to the start: start 2, end 10 and
    // dampTime 8 give 6 in an active window of 8. Without the key the result equals the whole
    // window, so no fade begins before the end.
    m_dampTime = reader::read(in, name + ".dampTime", dampDefault) - m_startTime;
    m_staggerFraction = reader::read(in, "API.staggerTimeFraction", 0.0);
    if (!(m_staggerFraction >= 0.0 && m_staggerFraction <= 1.0))
        printer::fatalBadValue("API.staggerTimeFraction", m_staggerFraction,
                               "a fraction of the coupling step from 0 to 1");

    // This form of read stores into m_vertex and reports whether the key was found. The
    // vertexNumber key is tried only when vertex is absent.
    if (!reader::read(in, name + ".vertex", m_vertex) &&
        !reader::read(in, name + ".vertexNumber", m_vertex))
        printer::fatalNotFound(name + ".vertex", "");
    m_vertexIndex[m_vertex] = 0;

    std::vector<std::string> words;
    if (!reader::read(in, name + ".type", words)) words.assign(3, "dirichlet");
    if (words.size() == 1) words.assign(3, words[0]);
    // The length is checked while the words still describe three components; projectToDim then
    // reduces them to the m_dim entries indexed below.
    if (words.size() != 3) wrongLength(name + ".type", "one or three entries", words.size());
    matrixOp::projectToDim(m_dim, words);
    m_typeWords = words;
    for (int j = 0; j < m_dim; ++j)
        if (m_typeWords[j] == "neumann") m_dofType[j] = 2;

    bool found = false;
    m_values = readThree(r, name + ".value", 0.0, found);
    m_rotValues = readThree(r, name + ".rotValue", 0.0, found);
    matrixOp::projectToDim(m_dim, m_values);
    matrixOp::projectToDim(m_dim, m_rotValues);

    // A clamp holds a unit tangent: the d components of the direction are
    // normalised after the reduction, so that a 2D condition clamped along z
    // keeps its direction.
    std::string clampText;
    if (reader::read(in, name + ".clamp", clampText)) {
        // Every component gets the clamp flag, since the tangent is held as a whole direction.
        m_clamp.assign(m_dim, 1);
        double length = 0.0;
        for (int j = 0; j < m_dim; ++j)
            length += m_rotValues[j] * m_rotValues[j];
        length = std::sqrt(length);
        // Stops a zero or NaN length before the division. In 2D a direction (3, 4) has length 5
        // and becomes (0.6, 0.8).
        if (!(length > 0.0))
            printer::fatalError("A clamped condition needs a non-zero tangent direction in " +
                                name + ".rotValue");
        for (int j = 0; j < m_dim; ++j)
            m_rotValues[j] /= length;
    }

    m_velocities.assign(m_dim, 0.0);
    // Sized three whatever m_dim is, because toThree writes three components into it.
    m_outValues.assign(3, 0.0);
}

boundaryCondition::~boundaryCondition() {}

std::vector<double> boundaryCondition::readThree(reader& r, const std::string& key, double def,
                                                 bool& found) {
    std::vector<double> v;
    // Overwritten on every call, so a caller that needs the result must use it before the next
    // read.
    found = reader::read(r.input(), key, v);
    if (!found) return std::vector<double>(3, def);
    if (v.size() == 1) return std::vector<double>(3, v[0]);
    if (v.size() != 3) wrongLength(key, "one or three numbers", v.size());
    return v;
}

std::vector<double> boundaryCondition::readExactlyThree(reader& r, const std::string& key) {
    std::vector<double> v;
    if (!reader::read(r.input(), key, v)) return std::vector<double>(3, 0.0);
    if (v.size() != 3) wrongLength(key, "three numbers", v.size());
    return v;
}

int boundaryCondition::localIndex(int vertex) const {
    // Most conditions hold one vertex: its entry is the map's first, with no search.
    if (m_vertexIndex.size() == 1) {
        const auto& only = *m_vertexIndex.begin();
        return only.first == vertex ? only.second : -1;
    }
    auto it = m_vertexIndex.find(vertex);
    return it == m_vertexIndex.end() ? -1 : it->second;
}

void boundaryCondition::toDim(const double* x, double* y) const {
    const std::vector<double>& M = m_dimMap;
    // The map is stored column after column, three entries each. A map with fewer than m_dim
    // columns leaves the remaining components at zero instead of being read past its end.
    const int cols = std::min<int>(m_dim, static_cast<int>(M.size() / 3));
    for (int j = 0; j < m_dim; ++j) {
        // Cleared before x is read, so x and y must not overlap.
        y[j] = 0.0;
        if (j < cols)
            for (int i = 0; i < 3; ++i)
                y[j] += M[j * 3 + i] * x[i];
    }
}

// With d = 2 and map {1,0,0, 0,0,1}, the values (2, 5) become (2, 0, 5), and toDim brings them
// back to (2, 5).
void boundaryCondition::toThree(const double* x, double* y) const {
    const std::vector<double>& M = m_dimMap;
    const int cols = std::min<int>(m_dim, static_cast<int>(M.size() / 3));
    for (int i = 0; i < 3; ++i) {
        y[i] = 0.0;
        for (int j = 0; j < cols; ++j)
            y[i] += M[j * 3 + i] * x[j];
    }
}

void boundaryCondition::vertexValues(int vertex, double* r, double* q, double* v) {
    const int k = localIndex(vertex);
    // For a vertex not held here the outputs stay untouched, so the caller must have set them
    // beforehand.
    if (k < 0) return;
    const int o = k * m_dim;
    for (int j = 0; j < m_dim; ++j) {
        r[j] = m_values[o + j];
        q[j] = m_rotValues[o + j];
        v[j] = m_velocities[o + j];
    }
}

// Reads the same buffers as vertexValues, but takes them as force and moment. For d = 2 the force
// fills F[0] and F[1], the moment F[2] and F[3].
void boundaryCondition::vertexForces(int vertex, double* F) {
    const int k = localIndex(vertex);
    if (k < 0) return;
    const int o = k * m_dim;
    for (int j = 0; j < m_dim; ++j) {
        F[j] = m_values[o + j];
        F[m_dim + j] = m_rotValues[o + j];
    }
}

void boundaryCondition::setVertexValues(int, const double*, const double*, const double*) {}

void boundaryCondition::setVertexForces(int /*vertex*/, const double* F) {
    // F holds d force then d moment components. With fewer than three
    // components the force is placed in three-dimensional space, so that the
    // moment is never reported as a force and nothing beyond F is read.
    if (m_dim == 3) {
        // With the base outDofs of 3 only the force is kept. A class that returns more must
        // enlarge m_outValues or override this method and getOutputValues. Each call overwrites
        // the last, whichever vertex it is for.
        const int n = outDofs();
        for (int j = 0; j < n; ++j)
            m_outValues[j] = F[j];
    } else {
        toThree(F, m_outValues.data());
    }
}

void boundaryCondition::setCoefficients(const double&, const double*) {}

void boundaryCondition::setCoefficients(const double&, const double&, const double&, const double*,
                                        const double*, const double*) {}

void boundaryCondition::setCoefficients(const double& t0, const double& t1, const double& t2,
                                        const double* x0, const double* x1, const double* x2,
                                        const double*, const double*, const double*) {
    // The call is virtual, so a kind that overrides only the version without rates still receives
    // the update.
    setCoefficients(t0, t1, t2, x0, x1, x2);
}

int boundaryCondition::inDofs() {
    return 3;
}

int boundaryCondition::outDofs() {
    return 3;
}

void boundaryCondition::getOutputValues(double* out) {
    const int n = outDofs();
    for (int j = 0; j < n; ++j)
        out[j] = m_outValues[j];
}

// A fraction of 0 gives b and 1 gives a; with 0.25, times 1 and 2 give 1.75.
double boundaryCondition::lagTime(const double& a, const double& b) const {
    return m_staggerFraction * a + (1.0 - m_staggerFraction) * b;
}

// With fraction 0.5, times 0, 1, 2 span the lagged interval 0.5 to 1.5. A following call with 1,
// 2, 3 starts at 1.5, the stored end, and returns 0; repeating from 0, 1 starts at 0.5 and returns
// 1.
int boundaryCondition::checkTimeStepType(const double& t0, const double& t1,
                                         const double& t2) const {
    if (std::fabs(t2 - t1) < 1e-7) return 2;
    const double tS = lagTime(t0, t1);
    // Tested before the start time: after a rest both times are equal, and the next interval must
    // then count as a continuation.
    if (std::fabs(tS - m_endTime) < 1e-7) return 0;
    if (std::fabs(tS - m_startTime) < 1e-7) return 1;
    return 3;
}

// A half sine wave with zero slope at both ends, so the ramp adds no velocity jump there:
// ramp(0.25) is about 0.146 and ramp(0.5) is 0.5. Negative s is not clamped.
double boundaryCondition::ramp(const double& s) {
    return s < 1.0 ? 0.5 * (1.0 + std::sin((s - 0.5) * pi)) : 1.0;
}

// Expects unramped x and u and scales them in place, so apply it once per evaluation. Between the
// two ramps both stay unchanged.
void boundaryCondition::setRampedValues(const double& tau, double* x, double* u) const {
    const double active = m_endTime - m_startTime;
    double T = 0.0, s = 0.0;
    bool down = false;
    if (tau < m_rampTime) {
        T = std::fmax(1e-12, m_rampTime);
        s = tau / T;
    } else if (tau == active) {
        // At the end the motion rests; after a second ramp it has also faded out.
        for (int j = 0; j < m_dim; ++j) {
            u[j] = 0.0;
            if (m_dampTime < active) x[j] = 0.0;
        }
        return;
    } else if (tau > m_dampTime) {
        // The second ramp fades the motion out from the damp time to the end time.
        // Both tau and m_dampTime count from the start time, so its length is the
        // rest of the active window.
        T = std::fmax(1e-12, active - m_dampTime);
        // With a window of 10 and a damp time of 8, tau = 9 gives T = 2 and s = 0.5, hence weight
        // 0.5 and weight rate -pi/4.
        s = (tau - m_dampTime) / T;
        down = true;
    } else {
        return;
    }
    // Time derivative of ramp(tau / T), where the factor 1/T comes from the chain rule.
    const double rate = pi * std::cos((s - 0.5) * pi) / (2.0 * T);
    const double w = down ? 1.0 - ramp(s) : ramp(s);
    const double dw = down ? -rate : rate;
    for (int j = 0; j < m_dim; ++j) {
        // Product rule for w * x. The rate is updated first because it needs x before scaling.
        u[j] = w * u[j] + dw * x[j];
        x[j] = w * x[j];
    }
}
