// The run summary of a stand-alone run: line-end tensions against the weight of
// a hanging line, the utilisation and its warnings, and body offsets.
#include "system/runSummary.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/tarvo.h"
#include "testUtils.h"

namespace {

// summary.csv as rows of fields, keyed by "object,item".
std::map<std::string, std::vector<std::string>> readSummary(const std::string& path) {
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream text(tarvoTest::readFile(path));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "object,item,start,min,mean,max,timeOfMax,MBL,utilisation");
    while (std::getline(text, line)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        std::string f;
        while (std::getline(in, f, ','))
            fields.push_back(f);
        if (fields.size() == 8) fields.push_back(""); // empty last field
        EXPECT_EQ(fields.size(), 9u) << line;
        rows[fields[0] + "," + fields[1]] = fields;
    }
    return rows;
}

double number(const std::vector<std::string>& row, int column) {
    return std::stod(row.at(column));
}

std::string run(const std::string& input, const std::string& out, const char* extra = nullptr) {
    std::vector<const char*> argv = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
    if (extra) {
        argv.push_back("-endTime");
        argv.push_back(extra);
    }
    tarvoTest::coutCapture capture;
    { tarvo driver(int(argv.size()), argv.data()); }
    return capture.str();
}

// A 50 m chain hanging at rest from a fixed top, its lower end free: the top
// tension is the submerged weight of the line, the lower end carries none.
TEST(runSummary, lineEndTensionsOfAHangingChainWithUtilisation) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("hang.m", R"(gravity = 1;
time.end = 2;
time.cfl = 0.5;
print.dt = 0.5;
vertexLocations = [1, 0 0 0,  2, 0 0 -50];
bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = fixed;
bc2.vertex = 2;
bc2.type = neumann;
cableType1.library = studlessChain;
cableType1.nominalDiameter = 0.05;
cableType1.MBL = 1.5e4;
cableType1.materialModel.xi = 1e4;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 50;
cable1.mesh.N = 10;
cable1.IC.type = freeHanging;
)");
    const std::string console = run(input, dir.file("out"));
    auto rows = readSummary(dir.file("out/summary.csv"));
    ASSERT_EQ(rows.size(), 2u);
    // Submerged weight: (19.9e3 d^2 - 1000 pi (1.8 d)^2 / 4) g L.
    const double d = 0.05, wet = 19.9e3 * d * d - 1000.0 * 0.25 * M_PI * 3.24 * d * d;
    const double W = wet * 9.81 * 50.0;
    const auto& top = rows.at("cable1,start (vertex 1)");
    const auto& bottom = rows.at("cable1,end (vertex 2)");
    EXPECT_TRUE(tarvoTest::near(number(top, 2), W, 0, 0.01)) << number(top, 2) << " " << W;
    EXPECT_LT(number(bottom, 5), 0.01 * W);
    for (const auto* row : {&top, &bottom}) {
        EXPECT_LE(number(*row, 3), number(*row, 4));
        EXPECT_LE(number(*row, 4), number(*row, 5));
        EXPECT_EQ(number(*row, 7), 1.5e4);
        EXPECT_TRUE(tarvoTest::near(number(*row, 8), number(*row, 5) / 1.5e4, 1e-9));
    }
    // The top exceeds the MBL from the start (about 21 kN against 15 kN); the
    // free end never does.
    EXPECT_NE(console.find("WARNING: The start tension"), std::string::npos) << console;
    EXPECT_NE(console.find("WARNING: The largest tension"), std::string::npos) << console;
    EXPECT_EQ(console.find("at the end (vertex 2) of cable1 (t"), std::string::npos) << console;
    EXPECT_NE(console.find("Run summary from t = 0 to 2 s over 5 output instants"),
              std::string::npos)
        << console;
}

// summary.startTime leaves the start out of the statistics: the buoy released
// 6 m to the side swings back, so from 5 s on its largest offset towards the
// anchor is no longer 0 at the start; the start column keeps the start values.
TEST(runSummary, statisticsFromTheSummaryStartTime) {
    tarvoTest::tempDir dir;
    const std::string example = std::string(TARVO_SOURCE_DIR) + "/examples/buoy.m";
    const std::string input =
        dir.write("late.m", "summary.startTime = 5;\n" + tarvoTest::readFile(example));
    run(example, dir.file("all"), "10");
    const std::string console = run(input, dir.file("late"), "10");
    auto all = readSummary(dir.file("all/summary.csv"));
    auto late = readSummary(dir.file("late/summary.csv"));
    EXPECT_NE(console.find("Run summary from t = 5 to 10 s"), std::string::npos) << console;
    const auto& x = late.at("rb1,offset x");
    EXPECT_EQ(number(x, 2), 0.0);
    EXPECT_LT(number(x, 5), -1.0); // the offset at 5 s and after, not the start's 0
    EXPECT_EQ(number(all.at("rb1,offset x"), 5), 0.0);
    EXPECT_EQ(number(x, 3), number(all.at("rb1,offset x"), 3)); // the swing's extreme is later
    EXPECT_GE(number(x, 6), 5.0);
    const auto& top = late.at("cable1,start (vertex 1)");
    EXPECT_EQ(number(top, 2), number(all.at("cable1,start (vertex 1)"), 2));

    const std::string after =
        dir.write("after.m", "summary.startTime = 50;\n" + tarvoTest::readFile(example));
    EXPECT_NE(run(after, dir.file("after"), "10")
                  .find("No output instant at or after "
                        "summary.startTime"),
              std::string::npos);
}

// A restart's summary covers the continued run from the record it starts at: its
// statistics are those of the uninterrupted run from that time on, and its start
// column is the state there, not the first record written after it.
TEST(runSummary, restartStartsAtTheRecordItContinuesFrom) {
    tarvoTest::tempDir dir;
    const std::string example = std::string(TARVO_SOURCE_DIR) + "/examples/buoy.m";
    const std::string late =
        dir.write("late.m", "summary.startTime = 5;\n" + tarvoTest::readFile(example));
    run(late, dir.file("all"), "10");
    run(example, dir.file("part"), "5");
    const std::string out = dir.file("part");
    std::vector<const char*> argv = {"tarvo",     "-f",          example.c_str(), "-o",
                                     out.c_str(), "-startState", "-endTime",      "10"};
    std::string console;
    {
        tarvoTest::coutCapture capture;
        { tarvo driver(int(argv.size()), argv.data()); }
        console = capture.str();
    }
    EXPECT_NE(console.find("Run summary from t = 5 to 10 s"), std::string::npos) << console;
    auto all = readSummary(dir.file("all/summary.csv"));
    auto continued = readSummary(dir.file("part/summary.csv"));
    for (const char* end : {"cable1,start (vertex 1)", "cable1,end (vertex 2)"}) {
        const auto& a = all.at(end);
        const auto& c = continued.at(end);
        for (int column : {3, 4, 5, 6})
            EXPECT_EQ(c.at(column), a.at(column)) << end << " column " << column;
        EXPECT_NE(c.at(2), a.at(2)) << end; // the state at 5 s, not the static start
    }
    EXPECT_EQ(number(continued.at("rb1,offset x"), 2), 0.0);
}

// The buoy of the example swings back from 6 m to the side of its anchor.
TEST(runSummary, bodyOffsetsFromTheStartPosition) {
    tarvoTest::tempDir dir;
    const std::string example = std::string(TARVO_SOURCE_DIR) + "/examples/buoy.m";
    run(example, dir.file("out"), "10");
    auto rows = readSummary(dir.file("out/summary.csv"));
    const auto& x = rows.at("rb1,offset x");
    const auto& y = rows.at("rb1,offset y");
    const auto& horizontal = rows.at("rb1,horizontal offset");
    EXPECT_EQ(number(x, 2), 0.0);
    EXPECT_LT(number(x, 3), -3.0); // moved towards the anchor
    EXPECT_LT(number(x, 3), number(x, 4));
    EXPECT_EQ(number(y, 3), 0.0);
    EXPECT_EQ(number(y, 5), 0.0);
    EXPECT_DOUBLE_EQ(number(horizontal, 5), -number(x, 3));
    EXPECT_DOUBLE_EQ(number(horizontal, 4), -number(x, 4));
    EXPECT_TRUE(rows.at("rb1,offset z")[7].empty()); // no MBL for a body
}

} // namespace
