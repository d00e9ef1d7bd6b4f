// Scales of a dimension map and the rounding of its in-place conversions.
#include "io/dimensionMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// The expected scales follow from the first three arguments, 10, 4 and 100: velocity sqrt(100 / 4)
// = 5, momentum 4 * 5 = 20 and time 10 / 5 = 2. Such round numbers allow an exact comparison.
TEST(dimensionMap, derivedScalesAndFactors) {
    const dimensionMap map(10.0, 4.0, 100.0, {1, 2, 3}, 4.0);
    EXPECT_EQ(map.m_velocityScale, 5.0);
    EXPECT_EQ(map.m_momentumScale, 20.0);
    EXPECT_EQ(map.m_timeScale, 2.0);
    EXPECT_EQ(map.m_origin, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(map.m_extraValue, 4.0);

    // Wrapping each member call in a function of count and pointer lets the conversions with a
    // third argument share one table and one loop with the others.
    struct conversion {
        const char* name;
        std::function<void(const int&, double*)> apply;
        // Net factor on a value, extra argument included. It must be positive, because the loop
        // also scales its tolerance by it.
        double factor;
    };
    // Torque is force times length, 100 * 10 = 1000, and force per metre is 100 / 10 = 10. The
    // extra argument multiplies in both directions: 20 * 0.5 = 10 one way and 2 / 20 = 0.1 the
    // other.
    const std::vector<conversion> table = {
        {"position", [&](const int& n, double* v) { map.makeDimPosition(n, v); }, 10},
        {"velocity", [&](const int& n, double* v) { map.makeDimVelocity(n, v); }, 5},
        {"force", [&](const int& n, double* v) { map.makeDimForce(n, v); }, 100},
        {"torque", [&](const int& n, double* v) { map.makeDimTorque(n, v); }, 1000},
        {"forcePerMeter", [&](const int& n, double* v) { map.makeDimForcePerMeter(n, v); }, 10},
        {"momentum", [&](const int& n, double* v) { map.makeDimMomentum(n, v); }, 20},
        {"momentumAndScale",
         [&](const int& n, double* v) { map.makeDimMomentumAndScale(n, v, 0.5); }, 10},
        {"nonDimPosition", [&](const int& n, double* v) { map.makeNonDimPosition(n, v); }, 0.1},
        {"nonDimVelocity", [&](const int& n, double* v) { map.makeNonDimVelocity(n, v); }, 0.2},
        {"nonDimForce", [&](const int& n, double* v) { map.makeNonDimForce(n, v); }, 0.01},
        {"nonDimTorque", [&](const int& n, double* v) { map.makeNonDimTorque(n, v); }, 0.001},
        {"nonDimForcePerMeter", [&](const int& n, double* v) { map.makeNonDimForcePerMeter(n, v); },
         0.1},
        {"nonDimMomentum", [&](const int& n, double* v) { map.makeNonDimMomentum(n, v); }, 0.05},
        {"nonDimMomentumAndScale",
         [&](const int& n, double* v) { map.makeNonDimMomentumAndScale(n, v, 2.0); }, 0.1},
    };
    for (const conversion& c : table) {
        std::vector<double> v = {1.0, -2.0, 0.5, 7.0};
        c.apply(3, v.data());
        // The tolerance grows with the factor, so torque at 1000 gets 1e-12 and is checked as
        // strictly as a factor of 0.001. The entry -2 gets twice as much, being twice as large.
        EXPECT_NEAR(v[0], c.factor, 1e-15 * c.factor) << c.name;
        EXPECT_NEAR(v[1], -2.0 * c.factor, 2e-15 * c.factor) << c.name;
        EXPECT_NEAR(v[2], 0.5 * c.factor, 1e-15 * c.factor) << c.name;
        EXPECT_EQ(v[3], 7.0) << c.name << ": only n values are converted";
    }
}

TEST(dimensionMap, conversionsFormTheScaleFactorFirst) {
    const double L = 0.3, m = 7.1, F = 13.7, s = 1.7;
    const dimensionMap map(L, m, F, {0, 0}, m);
    // Has to be formed as the map forms its velocity scale, since the momentum checks below
    // compare to the last bit.
    const double c = std::sqrt(F / m);
    // Each value below rounds differently under some other order of the operations.
    const std::vector<double> values = {0.11230000000000001, 0.41070000000000007,
                                        2.9712000000000005, 3.8108000000000004};
    const int n = static_cast<int>(values.size());
    auto converted = [&](void (dimensionMap::*f)(const int&, double*) const) {
        std::vector<double> v = values;
        (map.*f)(n, v.data());
        return v;
    };
    std::vector<double> torque = converted(&dimensionMap::makeDimTorque),
                        nonDimTorque = converted(&dimensionMap::makeNonDimTorque),
                        perMeter = converted(&dimensionMap::makeDimForcePerMeter),
                        nonDimPerMeter = converted(&dimensionMap::makeNonDimForcePerMeter);
    std::vector<double> momentum = values, nonDimMomentum = values;
    map.makeDimMomentumAndScale(n, momentum.data(), s);
    map.makeNonDimMomentumAndScale(n, nonDimMomentum.data(), s);
    int discriminating = 0;
    for (int i = 0; i < n; ++i) {
        const double v = values[i];
        EXPECT_EQ(torque[i], (F * L) * v);
        EXPECT_EQ(nonDimTorque[i], (1.0 / (F * L)) * v);
        EXPECT_EQ(perMeter[i], (F / L) * v);
        EXPECT_EQ(nonDimPerMeter[i], (L / F) * v);
        EXPECT_EQ(momentum[i], ((m * c) * s) * v);
        // The one formula here that builds no factor first: the value is multiplied by s and then
        // divided by the momentum scale.
        EXPECT_EQ(nonDimMomentum[i], (v * s) / (m * c));
        // A comparison adds 1 where another order of operations gives a different last bit for
        // this value. Six comparisons on four values can reach 24. If the sum stayed at 0, the
        // equalities above would hold for the other orders too and prove nothing.
        discriminating += (F * (L * v) != (F * L) * v) + (v / (F * L) != (1.0 / (F * L)) * v) +
                          (F * v / L != (F / L) * v) + (v / F * L != (L / F) * v) +
                          ((m * c) * (s * v) != ((m * c) * s) * v) +
                          (v * (s / (m * c)) != (v * s) / (m * c));
    }
    EXPECT_GE(discriminating, 6);
}

TEST(dimensionMap, unitMapLeavesEveryValueUnchanged) {
    const dimensionMap map(3.5);
    EXPECT_EQ(map.m_extraValue, 3.5);
    EXPECT_EQ(map.m_origin, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(map.m_timeScale, 1.0);
    const std::vector<double> values = {0.1, -7.3, 1e-9, 123456.789};
    using conversion = void (dimensionMap::*)(const int&, double*) const;
    for (conversion f :
         {&dimensionMap::makeDimPosition, &dimensionMap::makeNonDimPosition,
          &dimensionMap::makeDimVelocity, &dimensionMap::makeNonDimVelocity,
          &dimensionMap::makeDimForce, &dimensionMap::makeNonDimForce, &dimensionMap::makeDimTorque,
          &dimensionMap::makeNonDimTorque, &dimensionMap::makeDimForcePerMeter,
          &dimensionMap::makeNonDimForcePerMeter, &dimensionMap::makeDimMomentum,
          &dimensionMap::makeNonDimMomentum}) {
        std::vector<double> v = values;
        (map.*f)(4, v.data());
        // Multiplying or dividing by a scale of 1.0 is exact in floating point, so equality needs
        // no tolerance, even for 0.1 or 1e-9.
        EXPECT_EQ(v, values);
    }
    std::vector<double> v = values;
    map.makeDimMomentumAndScale(4, v.data(), 1.0);
    map.makeNonDimMomentumAndScale(4, v.data(), 1.0);
    EXPECT_EQ(v, values);
}

TEST(dimensionMap, resetChangesScalesAndNegativeRatioGivesNaN) {
    dimensionMap map;
    // Gives sqrt(4 / 1) = 2 for velocity and 2 / 2 = 1 for time. The origin may have a single
    // component.
    map.set(2.0, 1.0, 4.0, {5.0}, 1.0);
    EXPECT_EQ(map.m_velocityScale, 2.0);
    EXPECT_EQ(map.m_timeScale, 1.0);
    EXPECT_EQ(map.m_origin, (std::vector<double>{5.0}));
    // A second set replaces the scales of the first. The ratio 1 / -1 makes the square root NaN,
    // which passes on to the time scale; the call still returns normally.
    map.set(1.0, -1.0, 1.0, {}, 1.0);
    EXPECT_TRUE(std::isnan(map.m_velocityScale));
    EXPECT_TRUE(std::isnan(map.m_timeScale));
}
