// The driver: construction sequences of the stand-alone and the coupled run,
// as far as the parts they call exist.
#include "api/tarvo.h"

#include <sys/wait.h>

#include "testUtils.h"

namespace {

// The first test compares the whole of setup.txt with these two lines followed by the input text,
// so a changed wording in the driver has to be changed here too.
const char* const banners = "% Additional commands for tarvo++ simulation %\n"
                            "% Original input file for tarvo++ simulation %\n";

TEST(tarvo, standAloneRunPrintsItsThreeLinesAndWritesTheTimeFile) {
    tarvoTest::tempDir dir;
    // One fixed vertex: a stand-alone run needs an object.
    const std::string text = "time.end = 0.02;\nprint.dt = 0.01;\nvertexLocations = [1 0 0 0];\n"
                             "bc1.mode = fixed;\nbc1.vertex = 1;\n";
    const std::string input = dir.write("case.m", text);
    const std::string out = dir.file("out");
    const char* argv[] = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
    // The capture outlives the block around the driver, so it also holds what the destructor
    // prints, and the result files are read only after the driver is gone.
    tarvoTest::coutCapture capture;
    { tarvo run(5, argv); }
    const std::string console = capture.str();
    EXPECT_EQ(tarvoTest::readFile(out + "/setup.txt"), std::string(banners) + text);
    const size_t init = console.find("Initialising mooring system... \n");
    const size_t loop = console.find("Starting time loop... \n");
    const size_t end = console.find("simulation ended at t = 0.02 s.\n");
    // A text that is not found gives npos, the largest size_t, so a missing second or third line
    // could still pass one of these comparisons. Only together with the last check, that end was
    // found, do they prove that all three lines are there and in order.
    EXPECT_LT(init, loop) << console;
    EXPECT_LT(loop, end) << console;
    EXPECT_NE(end, std::string::npos) << console;
    // An end time of 0.02 with a print step of 0.01 gives three records, the start time included.
    EXPECT_EQ(tarvoTest::readFile(out + "/time.dat"), "0\n0.01\n0.02\n");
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
    // rfind with position 0 can match only at the very start, so 0 means that the console output
    // begins with this text; more may follow.
    EXPECT_EQ(
        capture.str().rfind("-f\n" + input + "\n-o\n" + out + "\noutput name is: " + out + "\n", 0),
        0u)
        << capture.str();
}

// The executable as a user runs it, on the catenary example of the repository
// cut short by the end-time option.
TEST(tarvo, driverExecutableRunsTheCatenaryExample) {
    tarvoTest::tempDir dir;
    const std::string example = std::string(TARVO_SOURCE_DIR) + "/examples/catenary.m";
    const std::string out = dir.file("out");
    const std::string command = std::string("'") + TARVO_BINARY_DIR + "/tarvo' -f '" + example +
                                "' -o '" + out + "' -endTime 0.2 > '" + dir.file("console.txt") +
                                "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, which holds an exit code only if the shell ended
    // normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string setup = tarvoTest::readFile(out + "/setup.txt");
    const std::string original = tarvoTest::readFile(example);
    // Without this guard the unsigned subtraction below would wrap for a short setup.txt and
    // substr would throw.
    ASSERT_GE(setup.size(), original.size());
    EXPECT_EQ(setup.substr(setup.size() - original.size()), original);
    const std::string console = tarvoTest::readFile(dir.file("console.txt"));
    EXPECT_NE(console.find("]   100 %\nsimulation ended at t = 0.2 s."), std::string::npos)
        << console;
    EXPECT_EQ(tarvoTest::readFile(out + "/time.dat"), "0\n0.1\n0.2\n");
    for (const char* file : {"cable1.dat", "cable1_mesh.dat", "cable1_position.dat",
                             "cable1_tension.dat", "cable1_sPlot.dat"})
        EXPECT_FALSE(tarvoTest::readFile(out + "/" + file).empty()) << file;
}

} // namespace
