// Blow-up detection: a time step far above the stable one makes the state
// infinite or not a number; the run stops at once naming the object and the
// time, with every result file holding only complete, finite records.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driverRun.h"
#include "testUtils.h"

namespace {

struct blowUpCase {
    const char* name;
    const char* deck;
    const char* first;
    const char* scheme;
    const char* object; // named in the message
};

class blowUp : public ::testing::TestWithParam<blowUpCase> {};

// Lines of a text result file; false when one holds a value that is not finite.
bool finiteLines(const std::string& path, int& lines) {
    std::ifstream in(path);
    lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        std::istringstream values(line);
        std::string token;
        while (values >> token) {
            char* end = nullptr;
            const double v = std::strtod(token.c_str(), &end);
            if (*end != '\0' || !std::isfinite(v)) return false;
        }
    }
    return true;
}

TEST_P(blowUp, stopsNamingObjectAndTimeWithCompleteFiniteRecords) {
    const blowUpCase& c = GetParam();
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(c.deck, c.first,
                                              {{"SCHEME", c.scheme}, {"END", "5"}, {"CFL", "0"}}));
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path());
    EXPECT_EQ(run.signal, 0) << run.output;
    ASSERT_TRUE(run.fatal()) << run.output;
    EXPECT_NE(run.output.find(std::string("The state of ") + c.object + " is not finite"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" at t = "), std::string::npos);
    EXPECT_EQ(run.output.find("simulation ended"), std::string::npos);

    int records = 0;
    ASSERT_TRUE(finiteLines(dir.file("results/time.dat"), records));
    ASSERT_GE(records, 1); // the start state was written
    for (const char* file :
         {"cable1.dat", "cable1_position.dat", "cable1_velocity.dat", "cable1_tangent.dat",
          "cable1_tension.dat", "cable1_strain.dat", "cable1_strainRate.dat"}) {
        int lines = 0;
        EXPECT_TRUE(finiteLines(dir.file(std::string("results/") + file), lines)) << file;
        EXPECT_EQ(lines, records) << file;
    }
    if (std::string(c.deck) == reliabilityTest::buoyDeck) {
        // One binary record per output instant: the time and the 13 state values.
        const std::string body = tarvoTest::readFile(dir.file("results/rb1.dat"));
        ASSERT_EQ(body.size(), sizeof(double) * 14 * records);
        std::vector<double> values(body.size() / sizeof(double));
        std::copy(body.begin(), body.end(), reinterpret_cast<char*>(values.data()));
        for (double v : values)
            EXPECT_TRUE(std::isfinite(v));
    }
}

const blowUpCase blowUpCases[] = {
    // The line's stable step is about 1e-3 s.
    {"lineRK3", reliabilityTest::lineDeck, "time.dt = 0.05;", "RK3", "cable cable1"},
    {"lineEuler", reliabilityTest::lineDeck, "time.dt = 0.05;", "eulerFwd", "cable cable1"},
    {"lineAB3", reliabilityTest::lineDeck, "time.dt = 0.05;", "AB3", "cable cable1"},
    // A buoy of almost no mass under strong drag: its stable step is far below the line's.
    {"body", reliabilityTest::buoyDeck,
     "rb1.mass = 0.00001;\nrb1.CM = 0;\nrb1.CD = 5;\ntime.dt = 0.0005;", "RK3", "rigid body rb1"},
};

INSTANTIATE_TEST_SUITE_P(cases, blowUp, ::testing::ValuesIn(blowUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A line whose elements change order while it runs (h and p adaptivity): the
// flux offsets of each element's points must follow its own order. Taking the
// next element's order there blew this run up at t = 0.13 s.
TEST(blowUp, lineOfMixedOrdersRunsToTheEnd) {
    tarvoTest::tempDir dir;
    dir.write("case.m", reliabilityTest::deck(reliabilityTest::lineDeck, "cable1.adaptivity = 3;",
                                              {{"END", "0.5"}}));
    const reliabilityTest::runResult run =
        reliabilityTest::runDriver({"-f", "case.m", "-o", "results"}, dir.path());
    EXPECT_TRUE(run.exited && run.status == 0) << run.output;
    EXPECT_NE(run.output.find("simulation ended at t = 0.5 s."), std::string::npos);
}

} // namespace
