#pragma once
// A cable with an adaptivity mode, built from a small input deck in its own
// temporary directory, with an order library up to order 12 and a controller
// read from the same deck; helpers to load a shape, set a tension
// distribution, and integrate every unknown component along the cable.

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adapt/adaptiveControl.h"
#include "cable/cable.h"
#include "io/globals.h"
#include "io/reader.h"
#include "numerics/numLib.h"
#include "system/tarvoObject.h"
#include "testUtils.h"

namespace adaptTest {

/// Settings of the test's readers: dimension d, no gravity, water 1000 kg/m^3.
inline void setGlobals(int d = 3) {
    tarvoTest::setSettings(d, {0.0, 0.0, 0.0}, 1000.0, 1.0, 1e32);
}

/// One cable (key cable1, vertices 1 and 2, linear elastic) and the adaptivity keys.
struct deck {
    deck(int elements = 4, double L = 8.0, int adaptivityMode = 2)
        : nel(elements), length(L), mode(adaptivityMode) {}
    int nel;
    double length;
    int mode;
    int nonDimensionalise = 0;
    std::string extra; // further lines, appended

    std::string text() const {
        std::ostringstream s;
        s << "cable1.startVertex = 1;\ncable1.endVertex = 2;\n"
          << "cable1.length = " << length << ";\n"
          << "cable1.mesh.N = " << nel << ";\n"
          << "cable1.adaptivity = " << mode << ";\n"
          << "cable1.nonDimensionalise = " << nonDimensionalise << ";\n"
          << "cableType.gamma0 = 10;\ncableType.diameter = 0.1;\n"
          << "cableType.materialModel.type = biLinear;\n"
          << "cableType.materialModel.compressionScale = 1;\n"
          << "cableType.materialModel.EA = 1000;\n"
          << extra;
        return s.str();
    }
};

class lineFixture {
public:
    /// Builds the cable and the controller; with sized = true the controller sizes the
    /// cable's containers. stages is the number of stage blocks of the state.
    explicit lineFixture(const deck& input, int pType = 0, int qAdded = 2, bool sized = true,
                         int stages = 3)
        : m_lib(12, pType, qAdded) {
        m_dir.write("setup.txt", input.text());
        m_in = std::make_unique<reader>(m_dir.path());
        tarvoTest::useSettings(*m_in);
        m_in->stageCount() = stages;
        m_cable = std::make_unique<cable>(*m_in, "cable1", m_lib);
        m_control.initialise(*m_in);
        if (sized) m_control.setContainerSizes(*m_cable);
    }

    cable& c() { return *m_cable; }
    cableState& state() { return m_cable->m_state; }
    adaptiveControl& control() { return m_control; }
    const numLib& lib() const { return m_lib; }
    reader& in() { return *m_in; }

    /// Every unknown of every stage block (unknowns and derivatives) and the lag set from
    /// smooth functions of the arc length, different per component and stage, by
    /// projection onto the current mesh.
    void fillSmooth() {
        cableState& s = state();
        const std::vector<double> x = m_cable->sPlot();
        const int nq = s.m_nQuad, N = s.m_nModes;
        std::vector<double> nodal(nq);
        auto field = [&](int k, double* modes) {
            for (int j = 0; j < nq; ++j)
                nodal[j] = std::sin(0.3 * (k + 1) * x[j] + 0.1 * k) + 0.05 * k;
            cable::fwdTrans(m_lib, s.m_elements, 1, modes, nodal.data());
        };
        int k = 0;
        for (int st = 0; st < s.stageCount(); ++st)
            for (int c = 0; c < s.m_nComponents; ++c) {
                field(k++, s.m_q[st] + c * N);
                field(k++, s.m_qDot[st] + c * N);
            }
        for (int c = 0; c < s.m_dim; ++c)
            field(k++, s.m_lag.data() + c * N);
    }

    /// Element-wise rough data: every mode of every component of every stage and the lag
    /// different, so that neighbouring elements jump.
    void fillRough() {
        cableState& s = state();
        int k = 0;
        for (int st = 0; st < s.stageCount(); ++st)
            for (int i = 0; i < s.m_size; ++i, ++k) {
                s.m_q[st][i] = std::cos(1.0 + 0.7 * k);
                s.m_qDot[st][i] = std::sin(2.0 + 0.3 * k);
            }
        for (int i = 0; i < s.m_blockSize; ++i)
            s.m_lag[i] = std::cos(0.9 * i);
    }

    /// Integral along the cable of one modal component (N modes from modes).
    double integral(const double* modes) const {
        const cableState& s = m_cable->m_state;
        double sum = 0.0;
        std::vector<double> nodal(s.m_nQuad);
        cable::bwdTrans(m_lib, s.m_elements, 1, nodal.data(), modes);
        int offset = 0;
        for (const element& e : s.m_elements) {
            sum += m_lib.m_bases[e.m_polyOrder].integrateNodal(nodal.data() + offset,
                                                               0.5 * e.m_deltax);
            offset += e.m_quadOrder;
        }
        return sum;
    }

    /// Integrals of every component of every stage block (unknowns, then derivatives) and
    /// of the lag, in a fixed order.
    std::vector<double> integrals() const {
        const cableState& s = m_cable->m_state;
        const int N = s.m_nModes;
        std::vector<double> out;
        for (int st = 0; st < s.stageCount(); ++st)
            for (int c = 0; c < s.m_nComponents; ++c) {
                out.push_back(integral(s.m_q[st] + c * N));
                out.push_back(integral(s.m_qDot[st] + c * N));
            }
        for (int c = 0; c < s.m_dim; ++c)
            out.push_back(integral(s.m_lag.data() + c * N));
        return out;
    }

    /// Tension magnitude T(mid) at the quadrature points of the element whose midpoint is mid
    /// (arc lengths in the cable's units), and at both ends as the end records' tension
    /// vectors along x: piecewise constant, so that elements meet with the jumps of T.
    void setTension(const std::function<double(double)>& T) {
        int j = 0;
        double s0 = 0.0;
        for (const element& e : m_cable->m_state.m_elements) {
            for (int i = 0; i < e.m_quadOrder; ++i)
                m_cable->m_tension[j++] = T(s0 + 0.5 * e.m_deltax);
            s0 += e.m_deltax;
        }
        std::fill(m_cable->m_startBC.m_T.begin(), m_cable->m_startBC.m_T.end(), 0.0);
        std::fill(m_cable->m_endBC.m_T.begin(), m_cable->m_endBC.m_T.end(), 0.0);
        m_cable->m_startBC.m_T[0] = m_cable->m_tension[0];
        m_cable->m_endBC.m_T[0] = m_cable->m_tension[j - 1];
    }

private:
    tarvoTest::tempDir m_dir;
    numLib m_lib;
    std::unique_ptr<reader> m_in;
    std::unique_ptr<cable> m_cable;
    adaptiveControl m_control;
};

/// Sets the request flags of the elements from two lists (missing entries 0).
inline void setFlags(std::vector<element>& elements, const std::vector<int>& flags,
                     const std::vector<int>& pFlags = {}) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        elements[i].m_flag = i < flags.size() ? flags[i] : 0;
        elements[i].m_pFlag = i < pFlags.size() ? pFlags[i] : 0;
    }
}

} // namespace adaptTest
