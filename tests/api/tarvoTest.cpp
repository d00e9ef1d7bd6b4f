// The driver: construction sequences of the stand-alone and the coupled run,
// as far as the parts they call exist.
#include "api/tarvo.h"

#include <sys/wait.h>

#include "testUtils.h"

namespace {

const char* const banners = "% Additional commands for tarvo++ simulation %\n"
                            "% Original input file for tarvo++ simulation %\n";

TEST(tarvo, standAloneRunWritesSetupThenStops) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", "time.end = 1;\n");
    const std::string out = dir.file("out");
    const char* argv[] = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
    TARVO_EXPECT_FATAL(tarvo(5, argv), "simulation core .* is not available in this build");
    EXPECT_EQ(tarvoTest::readFile(out + "/setup.txt"), std::string(banners) + "time.end = 1;\n");
}

TEST(tarvo, coupledSetupPrintsOptionsAndOutputName) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", "time.end = 1;\n");
    const std::string out = dir.file("out");
    std::vector<std::string> names;
    std::vector<double> x0;
    double t0 = 0.0;
    tarvoTest::coutCapture capture;
    tarvo driver({"-f", input, "-o", out}, names, t0, x0, 3);
    EXPECT_EQ(driver.outputName(), out);
    EXPECT_EQ(driver.numberOfPoints(), 0);
    EXPECT_EQ(
        capture.str().rfind("-f\n" + input + "\n-o\n" + out + "\noutput name is: " + out + "\n", 0),
        0u)
        << capture.str();
}

// The executable as a user runs it, on the example input of the repository.
TEST(tarvo, driverExecutableSetsUpTheExample) {
    tarvoTest::tempDir dir;
    const std::string example = std::string(TARVO_SOURCE_DIR) + "/examples/quickstart.m";
    const std::string out = dir.file("out");
    const std::string command = std::string("'") + TARVO_BINARY_DIR + "/tarvo' -f '" + example +
                                "' -o '" + out + "' > '" + dir.file("console.txt") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(tarvoTest::readFile(out + "/setup.txt"),
              std::string(banners) + tarvoTest::readFile(example));
    EXPECT_NE(tarvoTest::readFile(dir.file("console.txt")).find("not available"),
              std::string::npos);
}

} // namespace
