// The C interface: instance numbering, warnings and fatal errors for numbers
// that are not open, the option list built from the input file, and the
// exports of the shared library.
#include "api/tarvoWrapper.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "testUtils.h"

namespace {

// An input file whose results go into the directory out of the test's own
// directory (instances open at the same time need directories of their own).
std::string writeInput(const tarvoTest::tempDir& dir,
                       const std::string& extra = "API.reboot = no;\n",
                       const std::string& out = "out") {
    // The name out serves twice: "second" gives the input second.m and the results directory
    // second, so two calls with different names in one test do not share results.
    return dir.write(out + ".m", "API.output = " + dir.file(out) + ";\n" + extra);
}

// Creates an instance with start time 0 and returns its number; the capture ends with the
// function, so the console output of the set-up does not mix with what a test captures later.
int quietInit(const std::string& file, int n = 0, const double* x0 = nullptr) {
    tarvoTest::coutCapture quiet;
    return tarvoInit(file.c_str(), n, x0, 0.0);
}

// The four containers are indexed by instance number and must grow together. A closed instance
// keeps its entry, so their common size is the count of numbers allotted so far, not of instances
// still open.
void expectRegistryConsistent() {
    EXPECT_EQ(globalTarvoPtr.size(), globalTarvosOpen.size());
    EXPECT_EQ(globalInVals.size(), globalTarvosOpen.size());
    EXPECT_EQ(globalForces.size(), globalTarvosOpen.size());
}

TEST(tarvoWrapper, instanceNumbersAreAllottedInOrderAndNeverReused) {
    tarvoTest::tempDir dir;
    const std::string file = writeInput(dir);
    // Numbers are counted from first and not from 0, because tests run earlier in the same process
    // may have created instances already.
    const int first = quietInit(file);
    EXPECT_TRUE(globalIsInitialised);
    EXPECT_EQ(quietInit(writeInput(dir, "API.reboot = no;\n", "second")), first + 1);
    tarvoCloseIndex(first);
    EXPECT_FALSE(globalTarvoTestIndex(first));
    EXPECT_TRUE(globalTarvoTestIndex(first + 1));
    // The first instance is closed, so its input and results directory can be used again, yet the
    // new instance gets the next number and not the one set free.
    EXPECT_EQ(quietInit(file), first + 2);
    // With first = 0 the numbers 0, 1 and 2 are allotted and the size is 3, although number 0 is
    // closed.
    EXPECT_EQ(globalTarvosOpen.size(), static_cast<size_t>(first + 3));
    expectRegistryConsistent();
    // The two numbers just outside the range, one below 0 and one past the last allotted, must be
    // answered with false and not looked up.
    EXPECT_FALSE(globalTarvoTestIndex(-1));
    EXPECT_FALSE(globalTarvoTestIndex(first + 3));
}

TEST(tarvoWrapper, initialValuesAreCopiedAndNullIsValidForNone) {
    tarvoTest::tempDir dir;
    const std::string file = writeInput(dir);
    const int none = quietInit(file, 0, nullptr);
    EXPECT_TRUE(globalInVals[none].empty());
    // One coupled point, at a vertex of its own.
    const std::string coupled =
        writeInput(dir,
                   "API.reboot = no;\nAPI.bcNames = [bc1];\nvertexLocations = [1 0 0 0];\n"
                   "bc1.mode = externalPoint;\nbc1.vertex = 1;\n",
                   "coupled");
    // One coupled point takes three values, so the count passed below has to be 3 to match the
    // input.
    const double x0[3] = {1.0, -2.0, 3.5};
    const int three = quietInit(coupled, 3, x0);
    EXPECT_EQ(globalInVals[three], (std::vector<double>{1.0, -2.0, 3.5}));
    expectRegistryConsistent();
}

TEST(tarvoWrapper, closingTwiceWarns) {
    tarvoTest::tempDir dir;
    const int index = quietInit(writeInput(dir));
    tarvoCloseIndex(index);
    // The capture starts after the first close, so that only the output of the second one is
    // compared.
    tarvoTest::coutCapture capture;
    tarvoCloseIndex(index);
    EXPECT_EQ(capture.str(), " WARNING: Tarvo instance number " + std::to_string(index) +
                                 " has already been closed.\n");
}

TEST(tarvoWrapper, plainFormsActOnInstance0) {
    tarvoTest::tempDir dir;
    // The plain forms take no number, so this test needs its own instance to be number 0. Numbers
    // are not reused, so that holds only if no earlier test in this process made one.
    if (quietInit(writeInput(dir)) != 0) GTEST_SKIP() << "instance 0 was made by an earlier test";
    EXPECT_EQ(tarvoGetNumberOfPoints(), 0);
    tarvoClose();
    EXPECT_FALSE(globalTarvoTestIndex(0));
    tarvoTest::coutCapture capture;
    tarvoClose();
    // After the close the query returns -1 instead of the 0 points it gave while open, and adds
    // the second warning expected below.
    EXPECT_EQ(tarvoGetNumberOfPoints(), -1);
    EXPECT_EQ(capture.str(), " WARNING: Tarvo instance number 0 has already been closed.\n"
                             "WARNING: No tarvo index 0 available. Nothing to be done. \n");
}

TEST(tarvoWrapper, closingANumberNeverCreatedWarns) {
    tarvoTest::tempDir dir;
    quietInit(writeInput(dir));
    quietInit(writeInput(dir, "API.reboot = no;\n", "second"));
    // Numbers run from 0 to size - 1, so a size of 6 means that number 5 was allotted, and closing
    // it would not give the warning for a number never created.
    if (globalTarvosOpen.size() > 5) GTEST_SKIP() << "instance 5 exists in this process";
    tarvoTest::coutCapture capture;
    tarvoCloseIndex(5);
    tarvoCloseIndex(-1);
    EXPECT_EQ(capture.str(),
              "WARNING: No Tarvo of number 5was started. Thus, it cannot be closed.\n"
              "WARNING: No Tarvo of number -1was started. Thus, it cannot be closed.\n");
    expectRegistryConsistent();
}

TEST(tarvoWrapper, queriesOnAClosedInstanceWarnAndDoNothing) {
    tarvoTest::tempDir dir;
    const int index = quietInit(writeInput(dir));
    // The input has no vertices, so the open instance has 0 points; a count of 0 matches it, and
    // null arrays are then accepted.
    EXPECT_EQ(tarvoGetNumberOfPointsIndex(index), 0);
    tarvoGetPositionsIndex(0, nullptr, index);
    tarvoSetFlowIndex(0, nullptr, nullptr, nullptr, 0.0, index);
    tarvoCloseIndex(index);

    tarvoTest::coutCapture capture;
    EXPECT_EQ(tarvoGetNumberOfPointsIndex(index), -1);
    // The value 7 is a marker: it must still be there after the call, which shows that nothing was
    // written to the array.
    double positions[3] = {7, 7, 7};
    // The count 1 does not match the 0 points this instance had, which would be fatal on an open
    // one. Here the closed instance is noticed first, and the call only warns.
    tarvoGetPositionsIndex(1, positions, index);
    tarvoSetFlowIndex(1, positions, positions, positions, 0.0, index);
    EXPECT_EQ(positions[0], 7);
    const std::string warning =
        "WARNING: No tarvo index " + std::to_string(index) + " available. Nothing to be done. \n";
    EXPECT_EQ(capture.str(), warning + warning + warning);
}

TEST(tarvoWrapper, solveOnAnInstanceNotOpenIsFatal) {
    tarvoTest::tempDir dir;
    const int index = quietInit(writeInput(dir));
    tarvoCloseIndex(index);
    // The message reports the size of the registry, closed instances included, so the expected
    // count is read from there and not fixed in the test.
    const std::string count = std::to_string(globalTarvosOpen.size());
    double F[1];
    // The three ways a number can fail to be open: closed, negative, and beyond the last one
    // allotted, since index is the newest instance.
    for (int bad : {index, -1, index + 10}) {
        TARVO_EXPECT_FATAL(tarvoSolveIndex(nullptr, F, 0.0, 0.1, bad),
                           tarvoTest::literal(" FATAL ERROR: Tarvo is not initialised properly. "
                                              "You requested a Tarvo instance of " +
                                              std::to_string(bad) +
                                              " but it is not available.\n There are " + count +
                                              "Tarvos available. \n Exiting.\n"));
    }
}

TEST(tarvoWrapper, pointCountMismatchIsFatal) {
    tarvoTest::tempDir dir;
    const int index = quietInit(writeInput(dir));
    double values[6] = {0, 0, 0, 0, 0, 0};
    // The instance has 0 points, so any other count is a mismatch; the array still has room for
    // the 2 points of 3 coordinates that the call claims.
    TARVO_EXPECT_FATAL(tarvoGetPositionsIndex(2, values, index),
                       tarvoTest::literal("FATAL ERROR IN TARVOGETPOSITIONS: The number of points "
                                          "assigned in external solver does not match the points "
                                          "in taarvo. \n External point count was : 2 and tarvo "
                                          "count was: 0\n"));
    TARVO_EXPECT_FATAL(tarvoSetFlowIndex(1, values, values, values, 0.0, index),
                       tarvoTest::literal("FATAL ERROR IN TARVOSETFLOW: The number of points "
                                          "assigned in external solver does not match the points "
                                          "in taarvo. \n external point count was : 1 and tarvo "
                                          "count was: 0\n"));
}

TEST(tarvoWrapper, badInitArgumentsAreFatal) {
    tarvoTest::tempDir dir;
    const std::string file = writeInput(dir);
    // A negative count, a count of 2 without values, and no file name are each refused. A null
    // pointer for the values is valid only with a count of 0, as the two calls around it with that
    // count show.
    TARVO_EXPECT_FATAL(tarvoInit(file.c_str(), -1, nullptr, 0.0), "FATAL ERROR in tarvoInit");
    TARVO_EXPECT_FATAL(tarvoInit(file.c_str(), 2, nullptr, 0.0), "FATAL ERROR in tarvoInit");
    TARVO_EXPECT_FATAL(tarvoInit(nullptr, 0, nullptr, 0.0), "No input file name given");
    const std::string missing = dir.file("none.m");
    TARVO_EXPECT_FATAL(tarvoInit(missing.c_str(), 0, nullptr, 0.0),
                       tarvoTest::literal("Fatal error: Cannot find input file: " + missing));
}

// Without "API.reboot" an instance restarts from its own earlier results.
TEST(tarvoWrapper, rebootDefaultRestartsFromOwnResults) {
    tarvoTest::tempDir dir;
    const std::string file = writeInput(dir, "");
    {
        // The first run finds no earlier results in the new directory: it warns and starts afresh
        // instead of failing. It is closed at once, so that the second instance can restart from
        // the same directory.
        tarvoTest::coutCapture capture;
        tarvoCloseIndex(tarvoInit(file.c_str(), 0, nullptr, 0.0));
        EXPECT_NE(capture.str().find("WARNING: No previous results available."), std::string::npos);
    }
    // The same input names the same output directory, which now holds the results of the first
    // run; the heading looked for in setup.txt shows that they were taken up.
    quietInit(file);
    const std::string setup = tarvoTest::readFile(dir.file("out/setup.txt"));
    EXPECT_NE(setup.find("% Input from old results directory \n"), std::string::npos) << setup;
}

// One input text with what tarvoApiOptions must make of it: the option list and, separately, the
// names of the coupled conditions in the order the input gives them.
struct optionCase {
    const char* name;
    const char* text;              // nullptr: no input file
    std::vector<std::string> tail; // options after "-f" and the file
    std::vector<std::string> names;
};

class tarvoWrapperOptions : public ::testing::TestWithParam<optionCase> {};

// The function returns the options and fills names through its second argument, so both are
// compared. Every list starts with "-f" and the file, which is why the cases state only the tail.
TEST_P(tarvoWrapperOptions, builtFromInputKeys) {
    const optionCase& c = GetParam();
    tarvoTest::tempDir dir;
    // For a null text the path is built but no file is written. Building the options must then
    // still succeed with the defaults; it is tarvoInit that refuses a missing file.
    const std::string file = c.text ? dir.write("case.m", c.text) : dir.file("none.m");
    std::vector<std::string> names;
    std::vector<std::string> expected{"-f", file};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(tarvoApiOptions(file, names), expected);
    EXPECT_EQ(names, c.names);
}

// API.reboot has three outcomes: absent or "yes" gives "-startState" alone, "no" gives no option,
// and another value, such as runs/first, follows "-startState" as a directory. The quotes around
// 'results' are not part of the output name.
INSTANTIATE_TEST_SUITE_P(
    cases, tarvoWrapperOptions,
    ::testing::Values(
        optionCase{"rebootAbsent", "time.end = 1;\n", {"-startState"}, {}},
        optionCase{"rebootYes", "API.reboot = yes;\n", {"-startState"}, {}},
        optionCase{"rebootNo", "API.reboot = no;\n", {}, {}},
        optionCase{
            "rebootFromDirectory", "API.reboot = runs/first;\n", {"-startState", "runs/first"}, {}},
        optionCase{"outputAndNames",
                   "API.bcNames = [bc2, bc1];\nAPI.output = 'results';\nAPI.reboot = no;\n",
                   {"-o", "results"},
                   {"bc2", "bc1"}},
        optionCase{"fileMissing", nullptr, {"-startState"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the C interface leaves the shared library: no mangled C++ name.
TEST(tarvoWrapper, sharedLibraryExportsOnlyTheCInterface) {
    if (std::system("command -v nm > /dev/null 2>&1") != 0) GTEST_SKIP() << "nm not available";
    // The error output is joined to the listing, so that a failure of nm shows up in the message
    // of the last check.
    const std::string command =
        std::string("nm -D --defined-only '") + TARVO_BINARY_DIR + "/libtarvo.so' 2>&1";
    // The pointer calls pclose on every way out, also when an assertion leaves the test early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string listing;
    char buffer[4096];
    // A line longer than the buffer arrives in several pieces; appending them restores it, since
    // fgets keeps the newline.
    while (fgets(buffer, sizeof buffer, pipe.get()))
        listing += buffer;

    std::vector<std::string> exported;
    std::istringstream lines(listing);
    std::string line;
    // A line of nm reads address, kind, name, as in "0000000000001139 T tarvoInit". A line with
    // fewer fields leaves name empty and is skipped.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (!name.empty()) exported.push_back(name);
    }
    // Mangled C++ names begin with _Z on this platform. An empty listing would pass this loop, but
    // the required names below then fail.
    for (const std::string& name : exported)
        EXPECT_NE(name.rfind("_Z", 0), 0u) << name;
    for (const char* name :
         {"tarvoInit", "tarvoSolve", "tarvoSolveIndex", "tarvoClose", "tarvoCloseIndex",
          "tarvoGetNumberOfPoints", "tarvoGetNumberOfPointsIndex", "tarvoGetPositions",
          "tarvoGetPositionsIndex", "tarvoSetFlow", "tarvoSetFlowIndex", "globalTarvoTestIndex",
          "globalIsInitialised"})
        EXPECT_NE(std::find(exported.begin(), exported.end(), name), exported.end())
            << name << " is not exported:\n"
            << listing;
}

} // namespace

// An input that is no regular file is refused with a message naming it, before
// anything reads it (a directory made the read throw, a FIFO blocked, /dev/zero
// never ended).
TEST(tarvoWrapper, initRefusesAnInputThatIsNoRegularFile) {
    tarvoTest::tempDir dir;
    const std::string fifo = dir.file("fifo.m");
    // Nothing ever opens the FIFO for writing, so a plain open for reading would wait for ever;
    // the call has to find out the file type before it opens the input.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A directory, a FIFO and a character device stand for the kinds of path that exist but are no
    // regular file, so the message for a missing file does not apply to them.
    for (const std::string& input : {dir.path(), fifo, std::string("/dev/zero")})
        TARVO_EXPECT_FATAL(
            tarvoInit(input.c_str(), 0, nullptr, 0.0),
            tarvoTest::literal("The input file " + input + " is not a regular file"));
}
