// End to end: the example examples/buoy.m, a point buoy on a taut line from
// the seabed released 6 m to the side of its equilibrium. After it has swung
// back and settled, the line's top tension balances the buoy's net buoyancy
// and the buoy sits above the anchor at the height of the line stretched
// elastically under its own submerged weight.
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bodies/dynamicRigidBody.h"
#include "cable/cable.h"
#include "io/reader.h"
#include "system/mooringSystem.h"
#include "system/systemDeck.h"
#include "system/tarvoObject.h"
#include "testUtils.h"
#include "time/timeStepScheme.h"
#include "time/timeStepSchemeFactory.h"

namespace {

using tarvoTest::near;

TEST(buoyExample, settlesWhereTheTopTensionBalancesTheNetBuoyancy) {
    tarvoTest::tempDir dir;
    const std::string input = std::string(TARVO_SOURCE_DIR) + "/examples/buoy.m";
    const std::string out = dir.file("out");
    const char* argv[] = {"tarvo", "-f", input.c_str(), "-o", out.c_str(), "-endTime", "60"};
    mooringSystem system(0);
    std::unique_ptr<timeStepScheme> scheme;
    {
        tarvoTest::coutCapture quiet;
        reader in(7, argv);
        scheme = timeStepSchemeFactory::create(in);
        system.initialise(in);
        system.setStartState(in, scheme->m_startTime);
        system.print(scheme->m_startTime);
        ASSERT_EQ(system.m_bodies.size(), 1u);
        ASSERT_EQ(system.m_stagedObjects.size(), 2u); // the line's state, then the buoy's
        EXPECT_EQ(system.m_stagedObjects[1], &system.m_bodies[0]->m_state);
        EXPECT_EQ(system.m_nPoints, system.m_pointCounts[0] + 1);
        EXPECT_NEAR(system.m_bodies[0]->m_state.m_q[0][0], 6.0, 1e-12); // released here
        EXPECT_EQ(scheme->solve(system), 60.0);
    }
    dynamicRigidBody& buoy = *system.m_bodies[0];
    cable& line = *system.m_cables[0];
    const double* x = buoy.m_state.m_q[0];

    // Net buoyancy of the buoy: 1 m^3 of water less 200 kg, under 9.81 m/s^2.
    const double net = (1000.0 * 1.0 - 200.0) * 9.81;
    EXPECT_TRUE(near(buoy.m_buoyancy + buoy.m_weight, net, 1e-9));

    // The tension vector at the line's top end, as the line hands it to the vertex:
    // vertical within 0.1 % of the net buoyancy. The swing decays slowly under the
    // quadratic drag; after 60 s a few centimetres of it remain, tilting the line
    // by about a milliradian.
    double F[6];
    line.vertexForces(2, F);
    EXPECT_TRUE(near(F[2], net, 0.001 * net)) << "top tension " << F[2] << " N";
    EXPECT_LT(std::fabs(F[0]), 0.005 * net) << "horizontal top tension " << F[0] << " N";
    EXPECT_LT(std::fabs(F[1]), 1e-6 * net);

    // Settled above the anchor: tension T(s) = T_top - w (L - s) stretches the
    // 30 m line by (T_top - w L / 2) L / EA, w its submerged weight per length.
    const double w = (10.0 - 1000.0 * M_PI * 0.05 * 0.05 / 4) * 9.81;
    const double height = 30.0 * (1.0 + (net - 0.5 * w * 30.0) / 1.0e6);
    EXPECT_TRUE(near(x[2], -50.0 + height, 0.001)) << "buoy at z = " << x[2];
    EXPECT_LT(std::fabs(x[0]), 0.2) << "buoy at x = " << x[0];
    EXPECT_LT(std::sqrt(x[7] * x[7] + x[8] * x[8] + x[9] * x[9]), 0.1);
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(x[i], i == 3 ? 1.0 : 0.0); // a point does not turn

    // One record per output instant in the buoy's results file; on the way the
    // buoy swung through the equilibrium to the other side.
    system.printClose();
    std::ifstream file(out + "/rb1.dat", std::ios::binary);
    std::vector<double> record(14);
    int records = 0;
    double leftmost = 1e9;
    while (file.read(reinterpret_cast<char*>(record.data()), 14 * sizeof(double))) {
        EXPECT_TRUE(near(record[0], 0.5 * records, 1e-9));
        leftmost = std::min(leftmost, record[1]);
        ++records;
    }
    EXPECT_EQ(records, 121);
    EXPECT_LT(leftmost, -0.1);
}

// A point buoy held only at its attached vertices: three vertical lines of 30 m
// from anchors below vertices 20 m out from the centre. The forces of the lines
// there hold the buoy (their moments are dropped, with a warning): it stays
// centred, at the height where the three top tensions balance its net buoyancy.
TEST(pointBody, linesOnAttachedVerticesHoldIt) {
    const double c = 20.0 * std::cos(M_PI / 3), s = 20.0 * std::sin(M_PI / 3);
    std::ostringstream deck;
    deck << "dimensionNumber = 3;\ngravity = 1;\nwaterDensity = 1000.0;\nwaterLevel = 0.0;\n"
            "time.scheme = RK3;\ntime.end = 20;\ntime.cfl = 0.5;\nprint.dt = 1;\n"
            "print.format = ascii;\n"
         << "vertexLocations = [1 20 0 -50  2 " << -c << " " << s << " -50  3 " << -c << " " << -s
         << " -50\n  10 0 0 -20  11 20 0 -20  12 " << -c << " " << s << " -20  13 " << -c << " "
         << -s << " -20];\n"
         << "rb1.type = point;\nrb1.vertex = 10;\nrb1.slaves = [11 12 13];\n"
         << "rb1.slavePositions = [20 0 0  " << -c << " " << s << " 0  " << -c << " " << -s
         << " 0];\nrb1.mass = 600.0;\nrb1.volume = 3.0;\nrb1.CD = 1.0;\nrb1.CM = 0.5;\n"
            "cableType1.gamma0 = 10.0;\ncableType1.diameter = 0.05;\ncableType1.CDn = 1.2;\n"
            "cableType1.materialModel.type = biLinear;\ncableType1.materialModel.EA = 1.0e6;\n"
            "cableType1.materialModel.xi = 2.0e3;\n";
    for (int i = 1; i <= 3; ++i)
        deck << "bc" << i << ".mode = fixed;\nbc" << i << ".vertex = " << i << ";\ncable" << i
             << ".typeNumber = 1;\ncable" << i << ".startVertex = " << i << ";\ncable" << i
             << ".endVertex = " << 10 + i << ";\ncable" << i << ".length = 30.0;\ncable" << i
             << ".mesh.N = 4;\ncable" << i << ".IC.type = preStrain;\n";
    systemTest::run sim(deck.str());
    EXPECT_NE(sim.m_console.find("WARNING: Point type body rb1 holds attached vertices"),
              std::string::npos)
        << sim.m_console;
    EXPECT_EQ(sim.solve(), 20.0);

    const double* x = sim.m_system.m_bodies[0]->m_state.m_q[0];
    // Each line carries a third of the net buoyancy at its top and stretches by
    // (T_top - w L / 2) L / EA.
    const double net = (1000.0 * 3.0 - 600.0) * 9.81;
    const double w = (10.0 - 1000.0 * M_PI * 0.05 * 0.05 / 4) * 9.81;
    const double height = 30.0 * (1.0 + (net / 3 - 0.5 * w * 30.0) / 1.0e6);
    EXPECT_NEAR(x[2], -50.0 + height, 0.05) << "buoy at z = " << x[2];
    EXPECT_LT(std::hypot(x[0], x[1]), 0.01) << "buoy at x = " << x[0] << ", y = " << x[1];
    EXPECT_LT(std::sqrt(x[7] * x[7] + x[8] * x[8] + x[9] * x[9]), 0.05);
}

} // namespace
