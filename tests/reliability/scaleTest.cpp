// A mooring layout of 200 lines: 1600 result files open at once, more than
// the usual soft limit on open files. The driver raises the soft limit to the
// hard one and runs; with a hard limit too low it stops before opening a file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "driverRun.h"
#include "testUtils.h"

namespace {

/// n lines on a circle, each from an anchor 100 m down to a fairlead 10 m down,
/// every end fixed; one element per line and a few steps.
std::string spreadMooring(int n) {
    std::ostringstream deck;
    deck << "dimensionNumber = 3;\ngravity = 1;\nwaterDensity = 1025.0;\nwaterLevel = 0.0;\n"
            "time.scheme = RK3;\ntime.end = 0.02;\ntime.cfl = 0.8;\nprint.dt = 0.01;\n"
            "print.format = binary;\ncableType1.gamma0 = 110.0;\ncableType1.diameter = 0.14;\n"
            "cableType1.CDn = 1.2;\ncableType1.materialModel.type = biLinear;\n"
            "cableType1.materialModel.EA = 5.0e8;\nvertexLocations = [";
    const double pi = 3.141592653589793;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * pi * k / n;
        deck << 2 * k + 1 << " " << 300 * std::cos(a) << " " << 300 * std::sin(a) << " -100\n"
             << 2 * k + 2 << " " << 20 * std::cos(a) << " " << 20 * std::sin(a) << " -10\n";
    }
    deck << "];\n";
    for (int v = 1; v <= 2 * n; ++v)
        deck << "bc" << v << ".mode = fixed;\nbc" << v << ".vertex = " << v << ";\n";
    for (int k = 1; k <= n; ++k)
        deck << "cable" << k << ".typeNumber = 1;\ncable" << k << ".startVertex = " << 2 * k - 1
             << ";\ncable" << k << ".endVertex = " << 2 * k << ";\ncable" << k
             << ".length = 300;\ncable" << k << ".mesh.N = 1;\ncable" << k
             << ".IC.type = preStrain;\n";
    return deck.str();
}

TEST(scale, twoHundredLinesRunAboveTheSoftOpenFileLimit) {
    tarvoTest::tempDir dir;
    dir.write("layout.m", spreadMooring(200));
    reliabilityTest::runLimits limits;
    limits.seconds = 600.0;
    limits.openFilesSoft = 1024;
    limits.openFilesHard = 4096;
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "layout.m", "-o", "results"}, dir.path(), limits);
    ASSERT_TRUE(run.exited && run.status == 0) << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("simulation ended at t = 0.02 s."), std::string::npos);
    // Three records (0, 0.01, 0.02) in the last line's state file: 1 + 4 d N doubles each.
    const std::string last = tarvoTest::readFile(dir.file("results/cable200.dat"));
    EXPECT_EQ(last.size(), 3 * sizeof(double) * (1 + 4 * 3 * 5));
    EXPECT_EQ(tarvoTest::readFile(dir.file("results/time.dat")), "0\n0.01\n0.02\n");
}

TEST(scale, tooLowHardOpenFileLimitStopsBeforeTheRun) {
    tarvoTest::tempDir dir;
    dir.write("layout.m", spreadMooring(200));
    reliabilityTest::runLimits limits;
    limits.seconds = 600.0;
    limits.openFilesSoft = 1024;
    limits.openFilesHard = 1024;
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "layout.m", "-o", "results"}, dir.path(), limits);
    EXPECT_TRUE(run.fatal()) << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("This run keeps 1601 result files open (200 cables, 0 bodies), "
                              "but the process may open only 1024 files"),
              std::string::npos)
        << run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("Starting time loop"), std::string::npos);
}

} // namespace
