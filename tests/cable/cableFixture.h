#pragma once
// A cable built from a small input deck in its own temporary directory, with
// helpers to load a shape given as functions of the arc length.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cable/cable.h"
#include "io/globals.h"
#include "io/reader.h"
#include "numerics/numLib.h"
#include "testUtils.h"

namespace cableTest {

/// Settings of the test's readers: dimension d, no gravity, water 1000 kg/m^3.
inline void setGlobals(int d = 3) {
    tarvoTest::setSettings(d, {0.0, 0.0, 0.0}, 1000.0, 1.0, 1e32);
}

/// The input of one cable and its type; a linear elastic law (EA, EI, damping xi).
struct deck {
    std::string key = "cable1";
    double length = 10.0;
    int nel = 2;
    int nonDimensionalise = 1;
    double gamma0 = 10.0;
    double diameter = 0.1;
    double EA = 1000.0;
    double EI = 0.0;
    double xi = 0.0;
    std::string extra; // further lines, appended

    std::string text() const {
        std::ostringstream s;
        s << key << ".startVertex = 1;\n"
          << key << ".endVertex = 2;\n"
          << key << ".length = " << length << ";\n"
          << key << ".mesh.N = " << nel << ";\n"
          << key << ".nonDimensionalise = " << nonDimensionalise << ";\n"
          << "cableType.gamma0 = " << gamma0 << ";\n"
          << "cableType.diameter = " << diameter << ";\n"
          << "cableType.materialModel.type = biLinear;\n"
          << "cableType.materialModel.compressionScale = 1;\n"
          << "cableType.materialModel.EA = " << EA << ";\n"
          << "cableType.materialModel.EI = " << EI << ";\n"
          << "cableType.materialModel.xi = " << xi << ";\n"
          << extra;
        return s.str();
    }
};

/// Physical state at arc length s: position, tangent and velocity (3 components each).
using shape = std::function<void(double s, double* r, double* q, double* v)>;

class cableFixture {
public:
    explicit cableFixture(const deck& input, int qAdded = 2) : m_lib(4, 0, qAdded) {
        m_dir.write("setup.txt", input.text());
        m_in = std::make_unique<reader>(m_dir.path());
        tarvoTest::useSettings(*m_in);
        m_cable = std::make_unique<cable>(*m_in, input.key, m_lib);
    }

    cable& c() { return *m_cable; }
    reader& in() { return *m_in; }
    const numLib& lib() const { return m_lib; }
    const tarvoTest::tempDir& dir() const { return m_dir; }
    int nq() const { return m_cable->m_state.m_nQuad; }
    int dim() const { return m_cable->m_state.m_dim; }

    /// Loads the shape at the quadrature points through setInitialCondition.
    void load(const shape& f) {
        const int n = nq(), d = dim();
        std::vector<double> s = m_cable->sPlot();
        if (!m_cable->m_isDimensional)
            for (double& x : s)
                x *= m_cable->m_scales.m_lengthScale; // physical arc length
        std::vector<double> r(d * n), q(d * n), v(d * n);
        for (int j = 0; j < n; ++j) {
            double rj[3] = {0, 0, 0}, qj[3] = {0, 0, 0}, vj[3] = {0, 0, 0};
            f(s[j], rj, qj, vj);
            for (int c = 0; c < d; ++c) {
                r[c * n + j] = rj[c];
                q[c * n + j] = qj[c];
                v[c * n + j] = vj[c];
            }
        }
        m_cable->setInitialCondition(r.data(), q.data(), v.data());
    }

    /// Hands the cable's own end values back to both end records, as a vertex would.
    void exchangeOwnEndValues() {
        double r[3], q[3], v[3];
        for (int vertex : {1, 2}) {
            m_cable->vertexValues(vertex, r, q, v);
            m_cable->setVertexValues(vertex, r, q, v);
        }
    }

private:
    tarvoTest::tempDir m_dir;
    numLib m_lib;
    std::unique_ptr<reader> m_in;
    std::unique_ptr<cable> m_cable;
};

/// A straight cable along +x from the origin with tangent (stretch, 0, 0), at rest.
inline shape straight(double stretch) {
    return [stretch](double s, double* r, double* q, double* v) {
        r[0] = stretch * s;
        q[0] = stretch;
        (void)v;
    };
}

} // namespace cableTest
