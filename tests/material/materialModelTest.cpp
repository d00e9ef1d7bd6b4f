// The axial laws: force and stiffness on both sides of zero strain, default
// parameters, and the round trip through non-dimensional units.
#include "material/materialModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "io/reader.h"
#include "material/asymptoticCable.h"
#include "material/biLinearCable.h"
#include "material/exponentialCable.h"
#include "material/linearisedCable.h"
#include "material/materialFactory.h"
#include "material/polynomialCable.h"
#include "testUtils.h"

namespace {

// A reader whose open input is the given text.
struct inputFile {
    tarvoTest::tempDir dir;
    reader r;
    explicit inputFile(const std::string& text) { r.input().open(dir.write("input.m", text)); }
};

// The law under test: the base law when name is empty, else from the registry.
std::unique_ptr<materialModel> makeLaw(const std::string& name, const std::string& keys) {
    // The input and its reader are gone when this function returns, so a law has to take its
    // parameters while it is constructed and must not use the reader later.
    inputFile in(keys);
    // The base law has no name in the registry, so it is built directly.
    if (name.empty()) return std::make_unique<materialModel>(in.r, "law");
    return std::unique_ptr<materialModel>(materialFactory::create(in.r, name, "law"));
}

struct forceCase {
    const char* label;
    const char* law; // registry name, empty for the base law
    const char* keys;
    double eps, epsDot;
    double T, dTdEps;
};

class materialModelForce : public ::testing::TestWithParam<forceCase> {};

TEST_P(materialModelForce, forceAndStiffness) {
    const forceCase& c = GetParam();
    std::unique_ptr<materialModel> law = makeLaw(c.law, c.keys);
    // No case expects -1, so a law that leaves T unset fails here.
    double T = -1.0;
    law->getForce(c.eps, c.epsDot, T);
    EXPECT_TRUE(tarvoTest::near(T, c.T, 1e-12, 1e-12));
    // The stiffness takes the strain alone, so damping adds nothing to it. For polynomialTension
    // at strain 0.1 it is the sum of i C_i eps^(i-1): 1000 + 400 + 90 + 16 = 1506.
    EXPECT_TRUE(tarvoTest::near(law->dTdEpsilon(c.eps), c.dTdEps, 1e-12, 1e-12));

    // The array form gives the same force at every point.
    const double eps[3] = {c.eps, c.eps, c.eps};
    const double epsDot[3] = {c.epsDot, c.epsDot, c.epsDot};
    double Ts[3] = {-1.0, -1.0, -1.0};
    law->getForce(3, 0.0, eps, epsDot, Ts);
    for (double t : Ts)
        EXPECT_DOUBLE_EQ(t, T);
}

// EA = 1000, xi = 10 and strain rate 0.5 (damping force 5) unless noted.
#define LAW "law.EA = 1000;\nlaw.xi = 10;\n"
INSTANTIATE_TEST_SUITE_P(
    laws, materialModelForce,
    ::testing::Values(
        forceCase{"baseCompression", "", LAW, -0.01, 0.5, -5.0, 1000.0},
        forceCase{"baseZero", "", LAW, 0.0, 0.5, 5.0, 1000.0},
        forceCase{"baseTension", "", LAW, 0.01, 0.5, 15.0, 1000.0},
        // default compression scale 0: slack, damping included
        forceCase{"biLinearSlack", "biLinear", LAW, -0.01, 0.5, 0.0, 1000.0},
        forceCase{"biLinearZero", "biLinear", LAW, 0.0, 0.5, 5.0, 1000.0},
        forceCase{"biLinearTension", "biLinear", LAW, 0.01, 0.5, 15.0, 1000.0},
        forceCase{"bilinearHalfScale", "bilinear", LAW "law.compressionScale = 0.5;\n", -0.01, 0.5,
                  -2.5, 1000.0},
        forceCase{"compoundScaleOneIsBase", "compound", LAW "law.compressionScale = 1;\n", -0.01,
                  0.5, -5.0, 1000.0},
        // T = EA eps0 (1 + eps), strain rate ignored
        forceCase{"linearisedCompression", "linearised", LAW "law.eps0 = 0.02;\n", -0.01, 0.5, 19.8,
                  1000.0},
        forceCase{"linearisedZero", "linearised", LAW "law.eps0 = 0.02;\n", 0.0, 0.5, 20.0, 1000.0},
        forceCase{"linearisedTension", "linearised", LAW "law.eps0 = 0.02;\n", 0.01, 0.5, 20.2,
                  1000.0},
        forceCase{"linearisedDefaultEps0", "linearised", LAW, 0.0, 0.0, 1000.0, 1000.0},
        // k (eps - a tanh(eps/a)), damping only in tension
        forceCase{"asymptoticCompression", "asymptotic",
                  LAW "law.offset = 0.01;\nlaw.compressionScale = 0.5;\n", -0.02, 0.5,
                  -5.179862099620915, 1000.0},
        forceCase{"asymptoticZero", "asymptotic", LAW "law.offset = 0.01;\n", 0.0, 0.0, 0.0,
                  1000.0},
        forceCase{"asymptoticTension", "asymptotic", LAW "law.offset = 0.01;\n", 0.02, 0.5,
                  15.35972419924183, 1000.0},
        forceCase{"asymptoticLargeStrain", "asymptotic", LAW "law.offset = 0.01;\n", 1.0, 0.0,
                  990.0, 1000.0},
        forceCase{"asymptoticDefaultOffset", "asymptotic", LAW, 1.0, 0.0, 999.0, 1000.0},
        // T0 (exp(b eps) - 1) + xi epsDot in tension, 0 in compression
        forceCase{"exponentialCompression", "exponential", LAW "law.T0 = 2;\nlaw.expCoeff = 10;\n",
                  -0.1, 0.5, 0.0, 7.357588823428847},
        forceCase{"exponentialZero", "exponential", LAW "law.T0 = 2;\nlaw.expCoeff = 10;\n", 0.0,
                  0.5, 5.0, 20.0},
        forceCase{"exponentialTension", "exponential", LAW "law.T0 = 2;\nlaw.expCoeff = 10;\n", 0.1,
                  0.5, 8.43656365691809, 54.3656365691809},
        forceCase{"exponentialViscousOnly", "exponential", LAW, 0.1, 0.5, 5.0, 0.0},
        // sum C_i eps^i + xi epsDot in tension, 0 in compression
        forceCase{"polynomialCompression", "polynomial", LAW "law.C = [1000 2000 3000 4000];\n",
                  -0.1, 0.5, 0.0, 674.0},
        forceCase{"polynomialZero", "polynomial", LAW "law.C = [1000 2000 3000 4000];\n", 0.0, 0.5,
                  5.0, 1000.0},
        forceCase{"polynomialTension", "polynomial", LAW "law.C = [1000 2000 3000 4000];\n", 0.1,
                  0.5, 128.4, 1506.0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(materialModel, readsSharedParametersWithDefaults) {
    std::unique_ptr<materialModel> law = makeLaw("", "law.EA = 2e6;\n");
    EXPECT_DOUBLE_EQ(law->m_EA, 2e6);
    // EI and xi are optional and read as 0 when absent; EA is not, as missingEAIsFatalNamingTheKey
    // shows.
    EXPECT_DOUBLE_EQ(law->m_EI, 0.0);
    EXPECT_DOUBLE_EQ(law->m_xi, 0.0);
    EXPECT_TRUE(law->m_isDimensional);
    law = makeLaw("", "law.EA = 2e6;\nlaw.EI = 3;\nlaw.xi = 4;\n");
    EXPECT_DOUBLE_EQ(law->m_EI, 3.0);
    EXPECT_DOUBLE_EQ(law->m_xi, 4.0);
}

// The smoothed slack switch of biLinear: exact outside [0, band], and without a jump
// or a kink across it (second differences on a grid of band / 1000 stay bounded by
// the smooth step's curvature; the sharp law, checked alongside, breaks that bound).
TEST(biLinearCable, smoothedSwitchIsExactOutsideItsBandAndC1Across) {
    const double band = 1e-3, epsDot = 0.5, h = band / 1000.0;
    for (double scale : {0.0, 0.2}) {
        biLinearCable law;
        law.m_EA = 1000.0;
        law.m_xi = 10.0;
        law.m_compressionScale = scale;
        // The lambda holds law by reference, so it measures the sharp law first and the smoothed
        // one once m_smoothStrain is set.
        auto tension = [&](double eps) {
            double T = 0.0;
            law.getForce(eps, epsDot, T);
            return T;
        };
        auto worstCurvature = [&]() {
            double worst = 0.0;
            // The range reaches one band width beyond each end of [0, band], so a kink where the
            // smoothed part meets the exact branches is seen too.
            for (double eps = -band; eps <= 2.0 * band; eps += h)
                worst = std::max(
                    worst,
                    std::fabs(tension(eps + h) - 2.0 * tension(eps) + tension(eps - h)) / (h * h));
            return worst;
        };
        // For scale 0 the sharp law jumps from 0 to 5 at zero strain, which over one grid step
        // gives 5 / h^2 = 5e12. Spread over the band, the same change is of the order of 5 /
        // band^2 = 5e6. The bound of 1e8 lies between, and testing the sharp law first shows that
        // the grid can see a jump.
        EXPECT_GT(worstCurvature(), 1e8) << "the sharp law has a jump at zero strain";
        law.m_smoothStrain = band;
        EXPECT_LT(worstCurvature(), 1e8) << "scale " << scale;
        for (double eps : {band, 2.0 * band, 0.01})
            EXPECT_DOUBLE_EQ(tension(eps), 1000.0 * eps + 10.0 * epsDot) << eps;
        // With smoothing on, zero strain belongs to the compression side: for scale 0 the force
        // there is 0, while the sharp law gives the full damping force of 5.
        for (double eps : {0.0, -band, -0.01})
            EXPECT_DOUBLE_EQ(tension(eps), scale * (1000.0 * eps + 10.0 * epsDot)) << eps;
        // The vector form is the point law.
        const double eps[3] = {0.25 * band, 0.5 * band, 0.75 * band},
                     rate[3] = {epsDot, epsDot, epsDot};
        double T[3];
        law.getForce(3, 0.0, eps, rate, T);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(T[i], tension(eps[i]));
            // Inside the band the force lies strictly between the two branches. At 0.5 * band with
            // scale 0 these are 0 and 0.5 + 5 = 5.5.
            EXPECT_GT(T[i], scale * (1000.0 * eps[i] + 10.0 * epsDot));
            EXPECT_LT(T[i], 1000.0 * eps[i] + 10.0 * epsDot);
        }
    }
}

TEST(materialModel, defaultConstructorsSetDocumentedValues) {
    EXPECT_TRUE(materialModel().m_isDimensional);
    EXPECT_DOUBLE_EQ(linearisedCable().m_eps0, 1.0);
    EXPECT_DOUBLE_EQ(exponentialCable().m_T0, 1.0);
    EXPECT_DOUBLE_EQ(exponentialCable().m_expCoeff, 0.0);
    EXPECT_DOUBLE_EQ(biLinearCable().m_compressionScale, 0.0);
    EXPECT_DOUBLE_EQ(biLinearCable().m_smoothStrain, 0.0);
    // Built without input, the law has offset 0, whereas one read from input without the key
    // behaves as with 0.001 (asymptoticDefaultOffset).
    EXPECT_DOUBLE_EQ(asymptoticCable().m_offset, 0.0);
    EXPECT_EQ(polynomialCable().m_nCoefficients, 0);
}

TEST(materialModel, missingEAIsFatalNamingTheKey) {
    for (const char* name : {"", "biLinear", "polynomial"}) {
        SCOPED_TRACE(name);
        // C is given so that EA is the one required key the polynomial law lacks; otherwise its
        // missing coefficients could stop the run instead.
        TARVO_EXPECT_FATAL(makeLaw(name, "law.xi = 1;\nlaw.C = 1;\n"),
                           "Cannot find value of law\\.EA in input file");
    }
}

TEST(materialModel, polynomialWithoutCoefficientsIsFatal) {
    // EA is present, so the stop comes from the missing C. The pattern is anchored at both ends
    // and must match the message in full, so the brackets, dots and operators in it are escaped.
    TARVO_EXPECT_FATAL(makeLaw("polynomial", "law.EA = 1;\n"),
                       "^Polynomial coefficients not defined in polynomialCable\\.\n"
                       "Input example for p=4 polynomial:\n"
                       "law\\.C = \\[1\\.0e3 2\\.0e3 3\\.0e3 4\\.0e3\\]; % gives for strain s: "
                       "F=C\\(1\\)\\*s\\+C\\(2\\)\\*s\\^2\\+C\\(3\\)\\*s\\^3\\+C\\(4\\)\\*s\\^4\n\n"
                       "\\* \\* \\* Terminating tarvo simulation \\* \\* \\* \n\n\n$");
}

// Parameters of a law with the factor each is divided by in non-dimensional units.
std::vector<std::pair<double, double>> scaledParameters(const materialModel& m, double F,
                                                        double tau, double L) {
    // The pairs hold copies of the values, the three shared ones first and those of the derived
    // class after. The casts decide what is added, so a law with new parameters needs its own
    // branch here or the round trip does not test them. Pure numbers, such as the compression
    // scale, are paired with 1.
    std::vector<std::pair<double, double>> p = {{m.m_EA, F}, {m.m_EI, F * L}, {m.m_xi, F * tau}};
    if (auto b = dynamic_cast<const biLinearCable*>(&m)) p.push_back({b->m_compressionScale, 1});
    if (auto l = dynamic_cast<const linearisedCable*>(&m)) p.push_back({l->m_eps0, 1});
    if (auto a = dynamic_cast<const asymptoticCable*>(&m)) {
        p.push_back({a->m_compressionScale, 1});
        p.push_back({a->m_offset, 1});
    }
    if (auto e = dynamic_cast<const exponentialCable*>(&m)) {
        p.push_back({e->m_T0, F});
        p.push_back({e->m_expCoeff, 1});
    }
    if (auto q = dynamic_cast<const polynomialCable*>(&m))
        for (double c : q->m_coefficients)
            p.push_back({c, F});
    return p;
}

class materialModelUnits : public ::testing::TestWithParam<const char*> {};

TEST_P(materialModelUnits, nonDimensionalRoundTripRestoresEveryParameter) {
    // With these scales EA goes from 3e5 to 300, and xi from 900 to 900 / 2000 = 0.45.
    const double F = 1000.0, tau = 2.0, L = 10.0;
    std::unique_ptr<materialModel> law =
        makeLaw(GetParam(), "law.EA = 3e5;\nlaw.EI = 70;\nlaw.xi = 900;\n"
                            "law.compressionScale = 0.3;\nlaw.eps0 = 0.01;\nlaw.offset = 0.02;\n"
                            "law.T0 = 500;\nlaw.expCoeff = 7;\nlaw.C = [4e5 -2e6 9e6];\n");
    // Taken before the conversion, which changes the law in place.
    const auto physical = scaledParameters(*law, F, tau, L);
    ASSERT_GE(physical.size(), 3u);

    // If the second call divided again, EA would end at 0.3 instead of 300.
    law->makeNonDim(F, tau, L);
    law->makeNonDim(F, tau, L); // a second call converts nothing
    EXPECT_FALSE(law->m_isDimensional);
    const auto nonDim = scaledParameters(*law, F, tau, L);
    // The order of the pairs follows from the law's class, so index i means the same parameter in
    // the lists compared.
    ASSERT_EQ(nonDim.size(), physical.size());
    for (size_t i = 0; i < physical.size(); ++i)
        EXPECT_TRUE(
            tarvoTest::near(nonDim[i].first, physical[i].first / physical[i].second, 0, 1e-15))
            << "parameter " << i;

    law->makeDim(F, tau, L);
    law->makeDim(F, tau, L);
    EXPECT_TRUE(law->m_isDimensional);
    const auto back = scaledParameters(*law, F, tau, L);
    for (size_t i = 0; i < physical.size(); ++i)
        EXPECT_TRUE(tarvoTest::near(back[i].first, physical[i].first, 0, 1e-15))
            << "parameter " << i;
}

INSTANTIATE_TEST_SUITE_P(laws, materialModelUnits,
                         ::testing::Values("", "biLinear", "linearised", "asymptotic",
                                           "exponential", "polynomial"),
                         [](const auto& info) {
                             // The base law's parameter is an empty string, which cannot serve as
                             // a test name suffix.
                             return std::string(*info.param ? info.param : "base");
                         });

TEST(materialModel, nonDimensionalForceIsPhysicalForceOverScale) {
    // With strain unchanged and the rate scaled by the time scale, the force
    // of a converted law is the physical force divided by F.
    const double F = 250.0, tau = 4.0, L = 3.0;
    for (const char* name : {"", "exponential", "polynomial"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<materialModel> law =
            makeLaw(name, "law.EA = 3e5;\nlaw.xi = 900;\nlaw.T0 = 500;\nlaw.expCoeff = 7;\n"
                          "law.C = [4e5 -2e6 9e6];\n");
        double T = 0, Tn = 0;
        law->getForce(0.02, 0.1, T);
        const double dT = law->dTdEpsilon(0.02);
        law->makeNonDim(F, tau, L);
        // Scaling the rate cancels the time scale in xi. The damping force is 900 * 0.1 = 90
        // before the conversion; after it, xi is 900 / (250 * 4) = 0.9 and the rate 0.4, giving
        // 0.36 = 90 / 250.
        law->getForce(0.02, 0.1 * tau, Tn);
        EXPECT_TRUE(tarvoTest::near(Tn, T / F, 0, 1e-13));
        EXPECT_TRUE(tarvoTest::near(law->dTdEpsilon(0.02), dT / F, 0, 1e-13));
    }
}

} // namespace
