// The right-hand side of the cable equations: equilibrium, the interface and
// end fluxes read back from the element derivatives, penalty scaling with the
// wave speed, the external force in the cable's units, and the convergence
// order of the DG derivative.
#include "cable/riemannSolver.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cable/cable.h"
#include "environment/environment.h"
#include "io/globals.h"
#include "io/reader.h"
#include "material/materialModel.h"
#include "numerics/basis.h"
#include "numerics/numLib.h"
#include "system/tarvoObject.h"
#include "testUtils.h"

namespace {

const double pi = 3.141592653589793;

// One cable (vertex 1 to vertex 2) with its environment, in a 3D run.
class riemannFixture : public ::testing::Test {
protected:
    // nel elements of order 4 and length L in total; gravity on or off; physical units
    // unless nonDim. EA = 8 and gamma0 = 2 give the wave speed 2 in physical units.
    void build(int nel, double L, bool nonDim, bool gravity = false,
               const std::string& extra = "") {
        tarvoTest::setSettings(3, {0.0, 0.0, gravity ? -9.81 : 0.0}, 1000.0, 1.0, m_waterLevel);
        const std::string text =
            "dimensionNumber = 3;\nnonDimensionalise = " + std::to_string(nonDim ? 1 : 0) +
            ";\ncableType.gamma0 = 2.0;\ncableType.rho = 8000;\n"
            "cableType.materialModel.type = biLinear;\n"
            "cableType.materialModel.EA = 8;\n"
            "cable1.startVertex = 1;\ncable1.endVertex = 2;\n"
            "cable1.length = " +
            std::to_string(L) + ";\ncable1.mesh.N = " + std::to_string(nel) + ";\n" + extra;
        reader in;
        tarvoTest::useSettings(in);
        in.input().open(m_dir.write("input.txt", text));
        m_line = std::make_unique<cable>(in, "cable1", m_lib);
        m_env = std::make_unique<environment>(in);
        m_solver.init(in);
    }

    // Element orders changed in place (each at most the order built, so no array grows).
    void setOrders(const std::vector<int>& orders) {
        cableState& s = m_line->m_state;
        int N = 0, nq = 0;
        for (std::size_t k = 0; k < orders.size(); ++k) {
            element& e = s.m_elements[k];
            e.updatePolyOrder(orders[k]);
            e.updateQuadOrder(orders[k] + m_lib.m_qPointsAdded);
            N += orders[k] + 1;
            nq += e.m_quadOrder;
        }
        s.m_nModes = N;
        s.m_nQuad = nq;
        s.updateDependencies();
    }

    // Physical state from functions of the arc length s (m): position, tangent, velocity.
    template <class R, class Q, class V> void setState(R r, Q q, V v) {
        const std::vector<double> s = m_line->sPlot();
        const int nq = int(s.size());
        std::vector<double> rr(3 * nq), qq(3 * nq), vv(3 * nq);
        for (int j = 0; j < nq; ++j)
            for (int c = 0; c < 3; ++c) {
                rr[c * nq + j] = r(c, s[j]);
                qq[c * nq + j] = q(c, s[j]);
                vv[c * nq + j] = v(c, s[j]);
            }
        m_line->setInitialCondition(rr.data(), qq.data(), vv.data());
    }

    // Strain, moment and tension, then end records equal to the cable's own end values,
    // as a vertex that hands every end its own values back leaves them.
    void closeEnds() {
        m_line->getStrain();
        m_line->getMoment();
        m_line->getTension(0.0);
        for (int v = 1; v <= 2; ++v) {
            double r[3], q[3], u[3], F[6];
            m_line->vertexValues(v, r, q, u);
            m_line->setVertexValues(v, r, q, u);
            m_line->vertexForces(v, F);
            m_line->setVertexForces(v, F);
        }
    }

    const double* unknowns() const { return m_line->m_state.m_q[m_line->m_state.m_k]; }
    double* derivatives() const { return m_line->m_state.m_qDot[m_line->m_state.m_kDot]; }
    int size() const { return m_line->m_state.m_size; }

    std::vector<double> solve() {
        m_solver.solve(m_line.get(), 0.0, *m_env);
        return std::vector<double>(derivatives(), derivatives() + size());
    }

    const basis& basisOf(int k) const {
        return m_lib.m_bases[m_line->m_state.m_elements[k].m_polyOrder];
    }

    double m_waterLevel = 1e32;
    tarvoTest::tempDir m_dir;
    numLib m_lib{4, 0, 2};
    std::unique_ptr<cable> m_line;
    std::unique_ptr<environment> m_env;
    riemannSolver m_solver{m_lib};
};

TEST_F(riemannFixture, straightCableAtRestWithUniformStrainIsInEquilibrium) {
    build(3, 20.0, true, false, "betaFactor2 = 1;\n");
    const double eps = 0.01, t[3] = {0.6, 0.0, 0.8};
    setState([&](int c, double s) { return 1.0 + c + (1.0 + eps) * s * t[c]; },
             [&](int c, double) { return (1.0 + eps) * t[c]; }, [](int, double) { return 0.0; });
    closeEnds();
    ASSERT_NEAR(m_line->m_tension[0], eps, 1e-12); // non-dimensional: EA = 1
    const std::vector<double> rhs = solve();
    for (int i = 0; i < size(); ++i)
        EXPECT_NEAR(rhs[i], 0.0, 1e-12) << "entry " << i;
}

// The numerical fluxes are read back from the element derivatives: for Legendre
// modes, mode 0 of (2/dx) M^-1 [Dw F - F_L phi(-1) + F_R phi(+1)] is (F_R - F_L)/dx
// and mode 1 is (3/dx) (F_L + F_R - 2 F_0), F_0 the mean of the flux function.
struct fluxCase {
    const char* name;
    std::vector<int> orders;
    double beta1, beta2, beta3;
};

class riemannFluxes : public riemannFixture, public ::testing::WithParamInterface<fluxCase> {};

TEST_P(riemannFluxes, interfaceFluxesAreLaxFriedrichsAndEndFluxesTheRecords) {
    const fluxCase& p = GetParam();
    build(int(p.orders.size()), 6.0, false);
    setOrders(p.orders);
    m_solver.m_betaFactor1 = p.beta1;
    m_solver.m_betaFactor2 = p.beta2;
    m_solver.m_betaFactor3 = p.beta3;
    cable& line = *m_line;
    const cableState& st = line.m_state;
    const int d = 3, N = st.m_nModes, nel = int(st.m_elements.size());
    // Unknowns, tension modes and end records without structure, decaying with the mode.
    double* U = st.m_q[st.m_k];
    for (int i = 0; i < size(); ++i)
        U[i] = std::sin(1.7 * i + 0.3) / (1 + i % 5);
    for (int i = 0; i < d * N; ++i)
        line.m_tensionModes[i] = std::cos(0.9 * i) / (1 + i % 5);
    for (int i = 0; i < 3 * d; ++i) {
        line.m_startBC.m_rqv[i] = 0.5 + std::sin(2.1 * i);
        line.m_endBC.m_rqv[i] = -0.5 + std::cos(1.3 * i);
    }
    for (int c = 0; c < d; ++c) {
        line.m_startBC.m_T[c] = 1.0 + c;
        line.m_endBC.m_T[c] = -2.0 + c;
    }
    const std::vector<double> rhs = solve();
    const double gamma0 = line.m_gamma0, speed = 2.0;
    ASSERT_DOUBLE_EQ(std::sqrt(line.m_material->m_EA / gamma0), speed);

    // Block b's flux function F, state u, penalty beta, and end values at the records.
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < d; ++c) {
            const double* r = U + c * N;
            const double* q = U + (d + c) * N;
            const double* pm = U + (2 * d + c) * N;
            const double* T = line.m_tensionModes.data() + c * N;
            const double* u = b == 0 ? r : b == 1 ? q : pm;
            const double* F = b == 0 ? nullptr : b == 1 ? pm : T;
            const double Fscale = b == 1 ? 1.0 / gamma0 : 1.0;
            const double beta = b == 0 ? p.beta1 : b == 1 ? p.beta2 : p.beta3;
            const double uStart = line.m_startBC.m_rqv[b * d + c];
            const double uEnd = line.m_endBC.m_rqv[b * d + c];
            const double FStart =
                b == 1 ? line.m_startBC.m_rqv[2 * d + c] / gamma0 : line.m_startBC.m_T[c];
            const double FEnd =
                b == 1 ? line.m_endBC.m_rqv[2 * d + c] / gamma0 : line.m_endBC.m_T[c];
            // Expected flux at interface j = 0 .. nel.
            std::vector<double> expected(nel + 1);
            int off = 0;
            std::vector<int> offsets;
            for (int k = 0; k < nel; ++k) {
                offsets.push_back(off);
                off += st.m_elements[k].m_polyOrder + 1;
            }
            for (int j = 0; j <= nel; ++j) {
                const double uL = j == 0 ? uStart : basisOf(j - 1).bwdTransDown(u + offsets[j - 1]);
                const double uR = j == nel ? uEnd : basisOf(j).bwdTransUp(u + offsets[j]);
                const double jump = 0.5 * beta * speed * (uR - uL);
                if (b == 0) {
                    expected[j] = jump;
                } else if (j == 0) {
                    expected[j] = FStart;
                } else if (j == nel) {
                    expected[j] = FEnd;
                } else {
                    const double FL = Fscale * basisOf(j - 1).bwdTransDown(F + offsets[j - 1]);
                    const double FR = Fscale * basisOf(j).bwdTransUp(F + offsets[j]);
                    expected[j] = 0.5 * (FL + FR) + jump;
                }
            }
            for (int k = 0; k < nel; ++k) {
                const int o = (b * d + c) * N + offsets[k];
                double d0 = rhs[o], d1 = rhs[o + 1], F0 = 0.0;
                if (b == 0) {
                    // The position block is p / gamma0 plus the penalty.
                    d0 -= pm[offsets[k]] / gamma0;
                    d1 -= pm[offsets[k] + 1] / gamma0;
                } else {
                    F0 = Fscale * F[offsets[k]];
                }
                const double dx = st.m_elements[k].m_deltax;
                const double difference = dx * d0, total = dx * d1 / 3.0 + 2.0 * F0;
                const std::string at = "block " + std::to_string(b) + " component " +
                                       std::to_string(c) + " element " + std::to_string(k);
                EXPECT_TRUE(tarvoTest::near(0.5 * (total - difference), expected[k], 1e-11, 1e-11))
                    << "left flux, " << at;
                EXPECT_TRUE(
                    tarvoTest::near(0.5 * (total + difference), expected[k + 1], 1e-11, 1e-11))
                    << "right flux, " << at;
            }
        }
    if (p.beta1 == 0.0) {
        for (int i = 0; i < d * N; ++i)
            EXPECT_EQ(rhs[i], U[2 * d * N + i] / gamma0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, riemannFluxes,
                         ::testing::Values(fluxCase{"everyFactorZero", {4, 4, 4}, 0.0, 0.0, 0.0},
                                           fluxCase{"defaultFactors", {4, 4, 4}, 1.0, 0.0, 1.0},
                                           fluxCase{"singleElement", {4}, 0.5, 2.0, 1.5},
                                           fluxCase{"mixedOrders", {2, 4, 3}, 0.5, 2.0, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(riemannFixture, doublingEAScalesEveryPenaltyBySqrt2) {
    build(3, 6.0, false);
    double* U = m_line->m_state.m_q[m_line->m_state.m_k];
    for (int i = 0; i < size(); ++i)
        U[i] = std::sin(0.7 * i) / (1 + i % 5);
    for (std::size_t i = 0; i < m_line->m_tensionModes.size(); ++i)
        m_line->m_tensionModes[i] = std::cos(0.4 * i);
    m_solver.m_betaFactor1 = m_solver.m_betaFactor2 = m_solver.m_betaFactor3 = 0.0;
    const std::vector<double> plain = solve();
    m_solver.m_betaFactor1 = m_solver.m_betaFactor2 = m_solver.m_betaFactor3 = 1.0;
    const std::vector<double> once = solve();
    m_line->m_material->m_EA *= 2.0;
    const std::vector<double> twice = solve();
    const int block = size() / 3;
    for (int b = 0; b < 3; ++b) {
        double largest = 0.0;
        for (int i = b * block; i < (b + 1) * block; ++i) {
            const double penalty = once[i] - plain[i];
            largest = std::fmax(largest, std::fabs(penalty));
            EXPECT_TRUE(
                tarvoTest::near(twice[i] - plain[i], std::sqrt(2.0) * penalty, 1e-11, 1e-11))
                << "entry " << i;
        }
        EXPECT_GT(largest, 0.1) << "block " << b << " has no penalty to scale";
    }
}

// Weight and buoyancy of a straight, unstrained, inclined cable at rest: the
// momentum rate is the net weight per length (air above the water level), divided
// by the added-mass factor, in N/m for a physical cable and times L/EA when
// non-dimensional.
struct unitsCase {
    const char* name;
    bool nonDim;
    double waterLevel;
    double CM;
};

class riemannUnits : public riemannFixture, public ::testing::WithParamInterface<unitsCase> {};

TEST_P(riemannUnits, externalForceIsConvertedToTheCableUnits) {
    const unitsCase& p = GetParam();
    const double L = 20.0, t[3] = {0.6, 0.0, 0.8};
    m_waterLevel = p.waterLevel;
    build(2, L, p.nonDim, true,
          "cableType.CM = " + std::to_string(p.CM) + ";\ncableType.CMt = " + std::to_string(p.CM) +
              ";\n");
    setState([&](int c, double s) { return s * t[c]; }, [&](int c, double) { return t[c]; },
             [](int, double) { return 0.0; });
    closeEnds();
    const std::vector<double> rhs = solve();
    const double gamma0 = 2.0, area = gamma0 / 8000.0, scale = p.nonDim ? L / 8.0 : 1.0;
    const int N = m_line->m_state.m_nModes, d = 3;
    const bool uniform = p.waterLevel > L;
    double s0 = 0.0;
    for (int k = 0; k < 2; ++k) {
        // Element mean of the corrected force per length over the quadrature points.
        const basis& b = basisOf(k);
        const double dx = L / 2.0;
        double mean = 0.0;
        for (int j = 0; j < b.m_q; ++j) {
            const double z = (s0 + 0.5 * dx * (1.0 + b.m_qPoints[j])) * t[2];
            const double rho = z <= p.waterLevel ? 1000.0 : 1.0;
            mean += 0.5 * b.m_qWeights[j] * (gamma0 - rho * area) * -9.81 /
                    (1.0 + rho * area * p.CM / gamma0);
        }
        s0 += dx;
        for (int c = 0; c < d; ++c)
            for (int i = 0; i < 5; ++i) {
                const double got = rhs[(2 * d + c) * N + 5 * k + i];
                const std::string at = "component " + std::to_string(c) + " element " +
                                       std::to_string(k) + " mode " + std::to_string(i);
                if (c == 2 && i == 0) {
                    EXPECT_TRUE(tarvoTest::near(got, scale * mean, 1e-12, 1e-12)) << at;
                } else if (c != 2 || uniform) {
                    EXPECT_NEAR(got, 0.0, 1e-10) << at;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(units, riemannUnits,
                         ::testing::Values(unitsCase{"physical", false, 1e32, 0.0},
                                           unitsCase{"nonDimensional", true, 1e32, 0.0},
                                           unitsCase{"acrossTheWaterLevel", true, 12.0, 0.0},
                                           unitsCase{"addedMass", true, 1e32, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tangent equation of a smooth velocity field with exact end records: the error
// of the DG derivative against the exact derivative falls by 2^(P+1) per halving.
// With the central flux (the default betaFactor2 = 0) this holds for even orders;
// odd orders lose one order, since the projection errors of the two sides of an
// interface then add instead of cancelling in the mean.
struct convergenceCase {
    int P;
    int nel;
};

class riemannConvergence : public riemannFixture,
                           public ::testing::WithParamInterface<convergenceCase> {};

double tangentRateError(const cable& line, const numLib& lib) {
    const double k = 2.0 * pi;
    const cableState& st = line.m_state;
    const int d = 3, N = st.m_nModes;
    const double* Ud = st.m_qDot[st.m_kDot];
    double err = 0.0, s0 = 0.0;
    int off = 0;
    for (const element& e : st.m_elements) {
        const basis& b = lib.m_bases[e.m_polyOrder];
        for (int c = 0; c < d; ++c) {
            std::vector<double> nodal(b.m_q);
            b.bwdTrans(nodal.data(), Ud + (d + c) * N + off, 1);
            for (int j = 0; j < b.m_q; ++j) {
                const double s = s0 + 0.5 * e.m_deltax * (1.0 + b.m_qPoints[j]);
                const double exact = k * std::cos(k * s + c);
                err += 0.5 * e.m_deltax * b.m_qWeights[j] * std::pow(nodal[j] - exact, 2);
            }
        }
        s0 += e.m_deltax;
        off += e.m_polyOrder + 1;
    }
    return std::sqrt(err);
}

TEST_P(riemannConvergence, tangentRateConvergesAtOrderPPlus1) {
    const convergenceCase& p = GetParam();
    const double k = 2.0 * pi;
    std::vector<double> errors;
    for (int level = 0; level < 3; ++level) {
        const int nel = p.nel << level;
        build(nel, 1.0, false);
        setOrders(std::vector<int>(nel, p.P));
        setState([](int c, double s) { return c == 0 ? s : 0.0; },
                 [](int c, double) { return c == 0 ? 1.0 : 0.0; },
                 [&](int c, double s) { return std::sin(k * s + c); });
        for (int c = 0; c < 3; ++c) {
            m_line->m_startBC.m_rqv[6 + c] = m_line->m_gamma0 * std::sin(c);
            m_line->m_endBC.m_rqv[6 + c] = m_line->m_gamma0 * std::sin(k + c);
        }
        m_solver.qEquation(m_line.get());
        errors.push_back(tangentRateError(*m_line, m_lib));
    }
    for (std::size_t i = 1; i < errors.size(); ++i) {
        const double order = std::log2(errors[i - 1] / errors[i]);
        EXPECT_GT(order, p.P + 1 - 0.3) << "errors " << errors[i - 1] << " -> " << errors[i];
    }
}

INSTANTIATE_TEST_SUITE_P(orders, riemannConvergence,
                         ::testing::Values(convergenceCase{2, 8}, convergenceCase{4, 4}),
                         [](const auto& info) { return "P" + std::to_string(info.param.P); });

} // namespace
