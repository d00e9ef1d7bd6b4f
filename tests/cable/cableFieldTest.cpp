// cable field evaluation: transforms and the DG derivative, strain, moment,
// tension with bending shear, drag, added mass, stable step, coupling points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cableFixture.h"
#include "material/materialModel.h"
#include "numerics/basis.h"

using cableTest::cableFixture;
using cableTest::deck;

namespace {

const double pi = 3.141592653589793;

/// Modes (one component) of f at the cable's quadrature points, in the cable's arc length.
std::vector<double> modesOf(cable& c, const std::function<double(double)>& f) {
    // sPlot returns arc length in the cable's units, not metres, so f must be written for those
    // units. The transform is exact when f is a polynomial of the element's order or lower and an
    // approximation otherwise.
    const std::vector<double> s = c.sPlot();
    std::vector<double> nodal(s.size()), modes(c.m_state.m_nModes);
    for (std::size_t j = 0; j < s.size(); ++j)
        nodal[j] = f(s[j]);
    cable::fwdTrans(c.m_numLib, c.m_state.m_elements, 1, modes.data(), nodal.data());
    return modes;
}

// Point values from modes, the inverse of modesOf. Several components lie one after the other, so
// component k at point j is entry k * m_nQuad + j.
std::vector<double> nodalOf(cable& c, const std::vector<double>& modes, int components = 1) {
    std::vector<double> nodal(components * c.m_state.m_nQuad);
    cable::bwdTrans(c.m_numLib, c.m_state.m_elements, components, nodal.data(), modes.data());
    return nodal;
}

/// Vertex force exchange of a cable with nothing else attached at its ends.
void exchangeOwnForces(cable& c) {
    double F[6];
    // Each end gets its own force and moment back. The tests call this after getMoment and before
    // getTension, so the end records match the current state when the tension is formed.
    for (int vertex : {1, 2}) {
        c.vertexForces(vertex, F);
        c.setVertexForces(vertex, F);
    }
}

} // namespace

// The parameter is the bending stiffness EI. A straight cable has no curvature, so both values
// must give the same fields.
class cableStraight : public ::testing::TestWithParam<double> {};

TEST_P(cableStraight, uniformStretchGivesStrainTensionAndNoMoment) {
    cableTest::setGlobals();
    deck input;
    input.EI = GetParam();
    cableFixture f(input);
    cable& c = f.c();
    f.load(cableTest::straight(1.01));
    f.exchangeOwnEndValues();
    c.getStrain();
    c.getMoment();
    exchangeOwnForces(c);
    c.getTension(0.0);
    c.updateTensionMagnitude();

    const int nq = f.nq();
    const std::vector<double> T = nodalOf(c, c.m_tensionModes, 3);
    for (int j = 0; j < nq; ++j) {
        EXPECT_TRUE(tarvoTest::near(c.m_strain[j], 0.01, 1e-13)) << j;
        EXPECT_TRUE(tarvoTest::near(c.m_tangent[j], 1.0, 1e-14)) << j;
        EXPECT_TRUE(tarvoTest::near(c.m_tangent[nq + j], 0.0, 1e-14)) << j;
        EXPECT_TRUE(tarvoTest::near(c.m_tangent[2 * nq + j], 0.0, 1e-14)) << j;
        EXPECT_EQ(c.m_strainRate[j], 0.0);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(tarvoTest::near(c.m_moment[k * nq + j], 0.0, 1e-12));
        // EA = 1 in cable units: T = 0.01 along the tangent
        EXPECT_TRUE(tarvoTest::near(c.m_tension[j], 0.01, 1e-13)) << j;
        EXPECT_TRUE(tarvoTest::near(T[j], 0.01, 1e-13)) << j;
        EXPECT_TRUE(tarvoTest::near(T[nq + j], 0.0, 1e-12)) << j;
        EXPECT_TRUE(tarvoTest::near(T[2 * nq + j], 0.0, 1e-12)) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(cable, cableStraight, ::testing::Values(0.0, 5.0),
                         [](const ::testing::TestParamInfo<double>& i) {
                             return i.param == 0.0 ? "withoutBending" : "withBending";
                         });

TEST(cable, strainRateIsTheLaggedTangentRateAlongTheTangent) {
    cableTest::setGlobals();
    cableFixture f(deck{});
    cable& c = f.c();
    f.load(cableTest::straight(1.0));
    const int N = c.m_state.m_nModes;
    // The x rate lies along the tangent and the y rate across it, so the projection must keep 0.02
    // and drop 0.5 altogether.
    const std::vector<double> rx = modesOf(c, [](double) { return 0.02; });
    const std::vector<double> ry = modesOf(c, [](double) { return 0.5; });
    std::copy(rx.begin(), rx.end(), c.m_state.m_lag.begin());
    std::copy(ry.begin(), ry.end(), c.m_state.m_lag.begin() + N);
    c.getStrain();
    for (int j = 0; j < f.nq(); ++j)
        EXPECT_TRUE(tarvoTest::near(c.m_strainRate[j], 0.02, 1e-14));
    // The point values of the lag are kept between evaluations: a lag written
    // in between (end of step, restart, repeated coupled step) must show.
    const std::vector<double> rx2 = modesOf(c, [](double s) { return -0.01 * s; });
    // Only the x block changes; the y block still holds 0.5 and still must not show. A cached copy
    // of the old lag would give 0.02 here instead of -0.01 s.
    std::copy(rx2.begin(), rx2.end(), c.m_state.m_lag.begin());
    c.getStrain();
    const std::vector<double> s = c.sPlot();
    for (int j = 0; j < f.nq(); ++j)
        EXPECT_TRUE(tarvoTest::near(c.m_strainRate[j], -0.01 * s[j], 1e-12)) << j;
}

// The parameter goes into the fourth argument of dds. A linear function lies in the element's
// polynomial space and has no jumps between elements, so the slope must come out as 3 for each
// value.
class cableDdsLinear : public ::testing::TestWithParam<double> {};

TEST_P(cableDdsLinear, derivativeOfALinearFunctionIsExact) {
    cableTest::setGlobals();
    deck input;
    input.nel = 3;
    cableFixture f(input);
    cable& c = f.c();
    auto u = [](double s) { return 2.0 + 3.0 * s; };
    const std::vector<double> modes = modesOf(c, u);
    std::vector<double> out(modes.size());
    c.dds(modes.data(), u(0.0), u(10.0), GetParam(), out.data());
    for (double v : nodalOf(c, out))
        EXPECT_TRUE(tarvoTest::near(v, 3.0, 1e-12));
}

INSTANTIATE_TEST_SUITE_P(cable, cableDdsLinear, ::testing::Values(0.0, 0.5, -0.5, 0.3));

// Halving the element length should divide the derivative error of a smooth function by about
// 2^(P+1) = 32 for P = 4. The error is the largest over the quadrature points, taken on 4, 8, 16
// and 32 elements.
TEST(cable, ddsOfASmoothFunctionConvergesAtOrderPPlusOne) {
    cableTest::setGlobals();
    auto u = [](double s) { return std::sin(1.3 * s + 0.2); };
    auto du = [](double s) { return 1.3 * std::cos(1.3 * s + 0.2); };
    std::vector<double> errors;
    for (int nel : {4, 8, 16, 32}) {
        deck input;
        input.length = 4.0;
        input.nel = nel;
        cableFixture f(input);
        cable& c = f.c();
        const std::vector<double> modes = modesOf(c, u);
        std::vector<double> out(modes.size());
        c.dds(modes.data(), u(0.0), u(4.0), 0.0, out.data());
        const std::vector<double> d = nodalOf(c, out);
        const std::vector<double> s = c.sPlot();
        double e = 0.0;
        for (std::size_t j = 0; j < s.size(); ++j)
            e = std::max(e, std::fabs(d[j] - du(s[j])));
        errors.push_back(e);
    }
    // P must equal the order the cables are built with, five modes per element. The margin of 0.3
    // accepts an error ratio down to 2^4.7, about 26, on each halving.
    const int P = 4;
    for (std::size_t k = 1; k < errors.size(); ++k) {
        const double order = std::log2(errors[k - 1] / errors[k]);
        EXPECT_GT(order, P + 1 - 0.3)
            << "halving " << k << ": errors " << errors[k - 1] << " " << errors[k];
    }
}

// The parameter switches nonDimensionalise: the same cable runs in physical units and in scaled
// ones, and results are compared after conversion back.
class cableBending : public ::testing::TestWithParam<int> {};

TEST_P(cableBending, circularArcHasMomentEIOverR) {
    cableTest::setGlobals();
    const double R = 5.0, EI = 3.0;
    deck input;
    // A quarter circle: the tangent turns from +x to +y over 0.5 pi R = 7.85 m. Unit tangents mean
    // zero strain, and the moment is EI / R = 3 / 5 = 0.6 N m about +z at each point.
    input.length = 0.5 * pi * R;
    input.nel = 16;
    input.EI = EI;
    input.EA = 1.0e4;
    input.nonDimensionalise = GetParam();
    cableFixture f(input);
    cable& c = f.c();
    f.load([R](double s, double* r, double* q, double*) {
        const double th = s / R;
        r[0] = R * std::sin(th);
        r[1] = R * (1.0 - std::cos(th));
        q[0] = std::cos(th);
        q[1] = std::sin(th);
    });
    f.exchangeOwnEndValues();
    c.getStrain();
    c.getMoment();

    // Moments in physical units (N m), independent of the units the cable runs in.
    const int nq = f.nq();
    const double toPhysical = c.m_scales.m_forceScale * c.m_scales.m_lengthScale;
    for (int j = 0; j < nq; ++j) {
        EXPECT_TRUE(tarvoTest::near(c.m_moment[2 * nq + j] * toPhysical, EI / R, 0.0, 1e-6)) << j;
        EXPECT_TRUE(tarvoTest::near(c.m_moment[j] * toPhysical, 0.0, 1e-9)) << j;
        EXPECT_TRUE(tarvoTest::near(c.m_moment[nq + j] * toPhysical, 0.0, 1e-9)) << j;
    }
    double F[6];
    c.vertexForces(1, F);
    // The end moments carry the outward sign like the end forces: -0.6 N m at the start and +0.6 N
    // m at the end for one constant internal moment.
    EXPECT_TRUE(tarvoTest::near(F[5], -EI / R, 0.0, 1e-6));
    c.vertexForces(2, F);
    EXPECT_TRUE(tarvoTest::near(F[5], EI / R, 0.0, 1e-6));
}

TEST_P(cableBending, varyingCurvatureAddsTheBendingShear) {
    // theta(s) = a s^2 / 2: curvature a s, moment EI a s along z, and the shear
    // t x dM/ds = EI a (t_y, -t_x, 0) at zero strain.
    cableTest::setGlobals();
    const double a = 0.02, EI = 3.0, L = 10.0;
    deck input;
    input.length = L;
    input.nel = 32;
    input.EI = EI;
    input.EA = 1.0e4;
    input.nonDimensionalise = GetParam();
    cableFixture f(input);
    cable& c = f.c();
    // Only the tangent bends here; r is left as a straight line and is not the integral of q. The
    // angle reaches 0.5 * 0.02 * 100 = 1 rad at the far end.
    f.load([a](double s, double* r, double* q, double*) {
        const double th = 0.5 * a * s * s;
        r[0] = s;
        q[0] = std::cos(th);
        q[1] = std::sin(th);
    });
    f.exchangeOwnEndValues();
    c.getStrain();
    c.getMoment();
    exchangeOwnForces(c);
    c.getTension(0.0);

    const int nq = f.nq();
    const std::vector<double> T = nodalOf(c, c.m_tensionModes, 3);
    // With zero strain the axial tension vanishes and all of T is shear. Where the tangent is
    // along +x, T is (0, -0.06, 0) N, since EI a = 3 * 0.02 = 0.06.
    const double Fs = c.m_scales.m_forceScale;
    for (int j = 0; j < nq; ++j) {
        const double tx = c.m_tangent[j], ty = c.m_tangent[nq + j];
        EXPECT_TRUE(tarvoTest::near(T[j] * Fs, EI * a * ty, 1e-6)) << j;
        EXPECT_TRUE(tarvoTest::near(T[nq + j] * Fs, -EI * a * tx, 1e-6)) << j;
        EXPECT_TRUE(tarvoTest::near(T[2 * nq + j] * Fs, 0.0, 1e-9)) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(cable, cableBending, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param ? "nonDimensional" : "physical";
                         });

class cableDrag : public ::testing::TestWithParam<int> {};

TEST_P(cableDrag, stillWaterDragOpposesTheMotion) {
    // A straight cable along x at strain 0.01 moving at speed v, normal (z) or
    // along itself (x): the drag opposes the motion with the coefficients of
    // that direction only.
    cableTest::setGlobals();
    const bool normal = GetParam() == 0;
    const double v = 2.0, rho = 1000.0, D = 0.1;
    const double CDn = 1.2, CDt = 0.2, CDnLinear = 3.0, CDtLinear = 0.5;
    deck input;
    input.diameter = D;
    input.extra = "cableType.CDn = 1.2;\ncableType.CDt = 0.2;\ncableType.CDnLinear = 3;\n"
                  "cableType.CDtLinear = 0.5;\n";
    cableFixture f(input);
    cable& c = f.c();
    f.load(cableTest::straight(1.01));
    c.getStrain();

    const int nq = f.nq();
    std::vector<double> u(3 * nq, 0.0), force(3 * nq, 0.0), density(nq, rho);
    const int moving = normal ? 2 : 0;
    // u is the fluid velocity relative to the cable, stored by component, so a cable moving at +v
    // in still water sees -v.
    for (int j = 0; j < nq; ++j)
        u[moving * nq + j] = -v;
    c.dragForce(u.data(), density.data(), force.data());

    // Force per unstretched length. A cable that keeps its volume thins by 1 / sqrt(1.01) while
    // its length grows by 1.01, which leaves sqrt(1.01) times D. The normal case gives -0.5 * 0.1
    // * 1.005 * (1000 * 1.2 * 2 + 3) * 2, about -241.5 N/m, and the tangential case about -40.25
    // N/m.
    const double stretch = std::sqrt(1.01);
    const double expected = normal ? -0.5 * D * stretch * (rho * CDn * v + CDnLinear) * v
                                   : -0.5 * D * stretch * (rho * CDt * v + CDtLinear) * v;
    for (int j = 0; j < nq; ++j) {
        for (int k = 0; k < 3; ++k) {
            const double want = k == moving ? expected : 0.0;
            EXPECT_TRUE(tarvoTest::near(force[k * nq + j], want, 1e-12, 1e-12)) << k << " " << j;
        }
        // u keeps its normal part
        EXPECT_TRUE(tarvoTest::near(u[2 * nq + j], normal ? -v : 0.0, 1e-14));
        // dragForce overwrites its u argument and takes the tangential part out, so a caller that
        // still needs the full relative velocity must copy it first.
        EXPECT_TRUE(tarvoTest::near(u[j], 0.0, 1e-14));
    }
}

INSTANTIATE_TEST_SUITE_P(cable, cableDrag, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == 0 ? "normal" : "tangential";
                         });

TEST(cable, addedMassUsesNormalAndTangentialCoefficients) {
    cableTest::setGlobals();
    deck input;
    input.extra = "cableType.CMn = 1.5;\ncableType.CMt = 0.25;\n";
    cableFixture f(input);
    cable& c = f.c();
    f.load(cableTest::straight(1.0));
    c.getStrain();
    const int nq = f.nq();
    std::vector<double> a(3 * nq, 0.0), force(3 * nq, 1.0), density(nq, 1000.0);
    for (int j = 0; j < nq; ++j) {
        a[j] = 1.0;
        a[2 * nq + j] = 2.0;
    }
    c.addedMass(a.data(), density.data(), force.data());
    const double rhoA = 1000.0 * c.m_area;
    for (int j = 0; j < nq; ++j) {
        // The leading 1 is the force put in beforehand: addedMass adds to it. The factor is 1 +
        // CM, so 1.25 along the tangent and 2.5 across it; with an acceleration of 2 in z the
        // normal share is 5 rho A.
        EXPECT_TRUE(tarvoTest::near(force[j], 1.0 + rhoA * 1.25 * 1.0, 1e-12));
        EXPECT_TRUE(tarvoTest::near(force[nq + j], 1.0, 1e-12));
        EXPECT_TRUE(tarvoTest::near(force[2 * nq + j], 1.0 + rhoA * 2.5 * 2.0, 1e-12));
    }
}

// Coefficients across and along the cable. The zero pair must leave the rates as they are, and the
// unequal pairs would expose a swap of the two.
struct addedMassCase {
    double CMn;
    double CMt;
};

class cableAddedMassCorrection : public ::testing::TestWithParam<addedMassCase> {};

TEST_P(cableAddedMassCorrection, dividesNormalAndTangentialPartsByTheirFactors) {
    cableTest::setGlobals();
    const addedMassCase& m = GetParam();
    deck input;
    input.extra = "cableType.CMn = " + std::to_string(m.CMn) +
                  ";\ncableType.CMt = " + std::to_string(m.CMt) + ";\n";
    cableFixture f(input);
    cable& c = f.c();
    f.load(cableTest::straight(1.0)); // tangent along x
    c.getStrain();
    const int N = c.m_state.m_nModes, nq = f.nq();
    // The state keeps positions, tangents and momentum in blocks of 3 N modes, so the momentum
    // rate starts at 2 * 3 * N. m_kDot picks the rate slot that correctForAddedMass changes in
    // place.
    double* pDot = c.m_state.m_qDot[c.m_state.m_kDot] + 2 * 3 * N;
    const double rate[3] = {2.0, 3.0, -4.0};
    for (int k = 0; k < 3; ++k) {
        const std::vector<double> modes = modesOf(c, [&](double) { return rate[k]; });
        std::copy(modes.begin(), modes.end(), pDot + k * N);
    }
    c.correctForAddedMass();

    const double rhoAOverGamma = c.m_fluid.m_density[0] * c.m_area / 10.0;
    const double tangential = 1.0 + rhoAOverGamma * m.CMt;
    const double normal = 1.0 + rhoAOverGamma * m.CMn;
    std::vector<double> out(pDot, pDot + 3 * N);
    const std::vector<double> nodal = nodalOf(c, out, 3);
    for (int j = 0; j < nq; ++j) {
        EXPECT_TRUE(tarvoTest::near(nodal[j], 2.0 / tangential, 1e-12)) << j;
        EXPECT_TRUE(tarvoTest::near(nodal[nq + j], 3.0 / normal, 1e-12)) << j;
        EXPECT_TRUE(tarvoTest::near(nodal[2 * nq + j], -4.0 / normal, 1e-12)) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(cable, cableAddedMassCorrection,
                         ::testing::Values(addedMassCase{0.0, 0.0}, addedMassCase{1.0, 0.0},
                                           addedMassCase{1.0, 1.0}, addedMassCase{0.5, 2.0}));

class cableCfl : public ::testing::TestWithParam<int> {};

TEST_P(cableCfl, oneElementWithAxialSpeedTwoAndTransverseSpeedOne) {
    // gamma0 = 1, EA = 4: axial speed 2; strain 1/3 gives T = 4/3 = (1 + eps) gamma0,
    // so the transverse speed is 1. Step (1/16) / 2 in physical time for either units.
    cableTest::setGlobals();
    deck input;
    input.length = 1.0;
    input.nel = 1;
    input.gamma0 = 1.0;
    input.EA = 4.0;
    input.nonDimensionalise = GetParam();
    cableFixture f(input);
    cable& c = f.c();
    f.load(cableTest::straight(4.0 / 3.0));
    // The wave speeds depend on strain and tension, so both are evaluated first. The faster axial
    // wave decides: sqrt(4 / 1) = 2 against sqrt((4/3) / (4/3)) = 1 across.
    c.getStrain();
    c.getTension(0.0);
    EXPECT_TRUE(tarvoTest::near(c.cflCondition(), 1.0 / 32.0, 0.0, 1e-12));
}

INSTANTIATE_TEST_SUITE_P(cable, cableCfl, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param ? "nonDimensional" : "physical";
                         });

TEST_P(cableCfl, internalDampingBindsOnAFineSpacing) {
    // The same element with xi = 1 N s: the damping diffuses the momentum with
    // nu = xi / gamma0 = 1 m^2/s, so its limit 0.75 h^2 / nu with h = 1/16 is
    // below the wave limit (1/16) / 2.
    cableTest::setGlobals();
    deck input;
    input.length = 1.0;
    input.nel = 1;
    input.gamma0 = 1.0;
    input.EA = 4.0;
    input.xi = 1.0;
    input.nonDimensionalise = GetParam();
    cableFixture f(input);
    cable& c = f.c();
    f.load(cableTest::straight(4.0 / 3.0));
    c.getStrain();
    c.getTension(0.0);
    // The smaller limit is returned: 0.75 / 256 is about 0.0029 against 1 / 32 = 0.031 from the
    // waves. The damping limit falls with the square of the spacing, so refinement makes it bind
    // sooner.
    EXPECT_TRUE(tarvoTest::near(c.cflCondition(), 0.75 / 256.0, 0.0, 1e-12));
}

TEST(cable, getQuadPointsInTwoDimensionsLeavesTheMiddleBlockUntouched) {
    cableTest::setGlobals(2);
    cableFixture f(deck{});
    cable& c = f.c();
    auto position = [](double s, double* r, double* q, double*) {
        r[0] = 3.0 + s;
        r[1] = -2.0 - 0.1 * s; // vertical
        q[0] = 1.0;
        q[1] = -0.1;
    };
    f.load(position);
    const int nq = f.nq();
    // 777 is a marker: it survives only in entries that getQuadPoints does not write.
    std::vector<double> out(3 * nq, 777.0);
    EXPECT_EQ(c.getQuadPoints(out.data()), nq);
    std::vector<double> s = c.sPlot();
    for (int j = 0; j < nq; ++j) {
        const double sj = s[j] * c.m_scales.m_lengthScale;
        EXPECT_TRUE(tarvoTest::near(out[j], 3.0 + sj, 1e-12)) << j;
        EXPECT_EQ(out[nq + j], 777.0) << j;
        // In two dimensions the second component is the vertical one, yet it is written to the
        // third block of out, so the height does not land in the middle block.
        EXPECT_TRUE(tarvoTest::near(out[2 * nq + j], -2.0 - 0.1 * sj, 1e-12)) << j;
        EXPECT_DOUBLE_EQ(c.m_fluid.m_positions[j], out[j]);
    }
}

TEST(cable, integratePositionRebuildsPositionsFromTangents) {
    cableTest::setGlobals();
    cableFixture f(deck{});
    cable& c = f.c();
    f.load([](double s, double* r, double* q, double*) {
        r[0] = 1.0 + 1.01 * s;
        r[2] = 0.5 * s - 0.01 * s * s;
        q[0] = 1.01;
        q[2] = 0.5 - 0.02 * s;
    });
    c.getStrain();
    // A copy, because integratePosition writes m_nodal again. The loaded positions are at most
    // quadratic in s and have q as their derivative, so they can be recovered to rounding error.
    const std::vector<double> expected(c.m_nodal.begin(), c.m_nodal.begin() + 3 * f.nq());
    // Keep only the element means of the positions.
    double* q = c.m_state.m_q[0];
    // Mode 0 of each element stays and fixes the constant of integration; modes 1 to 4 must come
    // back from the tangents. The bounds assume two elements with five modes each and have to
    // follow the deck's defaults.
    for (int k = 0; k < 3; ++k)
        for (int e = 0; e < 2; ++e)
            for (int m = 1; m <= 4; ++m)
                q[k * c.m_state.m_nModes + 5 * e + m] = 0.0;
    c.integratePosition();
    for (int i = 0; i < 3 * f.nq(); ++i)
        EXPECT_TRUE(tarvoTest::near(c.m_nodal[i], expected[i], 1e-13)) << i;
}
