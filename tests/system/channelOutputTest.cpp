// The channel file of a run: one table of end forces and body poses per output
// instant, beside the field files ("both") or instead of them ("channels").
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "api/tarvo.h"
#include "numerics/legendreLib.h"
#include "system/systemDeck.h"
#include "testDecks.h"
#include "testUtils.h"

namespace {

// A line from an anchor to a released point buoy: the buoy moves, so every
// column changes from record to record.
const std::string deckText = tarvoTest::buoy();

std::string runDriver(const std::vector<std::string>& options) {
    return tarvoTest::runInProcess(options);
}

struct table {
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;
};

table readChannels(const std::string& path) {
    std::istringstream text(tarvoTest::readFile(path));
    table t;
    std::string line;
    std::getline(text, line);
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');)
        t.columns.push_back(name);
    while (std::getline(text, line)) {
        std::vector<double> row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, ',');)
            row.push_back(std::strtod(f.c_str(), nullptr));
        EXPECT_EQ(row.size(), t.columns.size()) << line;
        t.rows.push_back(row);
    }
    return t;
}

std::vector<double> doubles(const std::string& path) {
    const std::string bytes = tarvoTest::readFile(path);
    std::vector<double> out(bytes.size() / sizeof(double));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(double));
    return out;
}

std::set<std::string> filesIn(const std::string& directory) {
    std::set<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

/// A driver run whose console stays on std::cout (for the death tests).
void runLoud(const std::vector<std::string>& options) {
    std::vector<const char*> argv{"tarvo"};
    for (const std::string& o : options)
        argv.push_back(o.c_str());
    tarvo run(int(argv.size()), argv.data());
}

class channelRun : public ::testing::Test {
protected:
    std::string run(const std::string& name, const std::string& mode,
                    std::vector<std::string> more = {}) {
        const std::string input = m_dir.write("case.m", deckText);
        const std::string out = m_dir.file(name);
        std::vector<std::string> options{"-f", input, "-o", out, "-addInput", "print.mode", mode};
        options.insert(options.end(), more.begin(), more.end());
        runDriver(options);
        return out;
    }
    tarvoTest::tempDir m_dir;
};

} // namespace

TEST_F(channelRun, bothWritesEndForcesAndBodyPosesOfEveryRecord) {
    const std::string out = run("both", "both");
    const table t = readChannels(out + "/channels.csv");
    const std::vector<std::string> expected{
        "time",           "cable1.start.Fx", "cable1.start.Fy", "cable1.start.Fz",
        "cable1.start.T", "cable1.end.Fx",   "cable1.end.Fy",   "cable1.end.Fz",
        "cable1.end.T",   "rb1.x",           "rb1.y",           "rb1.z",
        "rb1.qw",         "rb1.qx",          "rb1.qy",          "rb1.qz"};
    ASSERT_EQ(t.columns, expected);
    EXPECT_EQ(tarvoTest::readFile(out + "/time.dat"), "0\n0.05\n0.1\n0.15\n0.2\n");
    ASSERT_EQ(t.rows.size(), 5u);

    // The tension file holds the tension vector (along increasing arc length) at
    // the points; the line pulls its anchor along it and its end point against it.
    const std::vector<double> tension = doubles(out + "/cable1_tension.dat");
    const std::vector<double> body = doubles(out + "/rb1.dat");
    const std::size_t perRecord = tension.size() / 5, nq = (perRecord - 1) / 3;
    for (std::size_t r = 0; r < 5; ++r) {
        const std::vector<double>& row = t.rows[r];
        const double* T = tension.data() + r * perRecord + 1;
        EXPECT_EQ(row[0], tension[r * perRecord]);
        double start2 = 0.0, end2 = 0.0;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(row[1 + c], T[c * nq], 1e-9 * row[4]) << r;
            EXPECT_NEAR(row[5 + c], -T[c * nq + nq - 1], 1e-9 * row[8]) << r;
            start2 += row[1 + c] * row[1 + c];
            end2 += row[5 + c] * row[5 + c];
        }
        EXPECT_DOUBLE_EQ(row[4], std::sqrt(start2));
        EXPECT_DOUBLE_EQ(row[8], std::sqrt(end2));
        EXPECT_GT(row[8], 100.0);
        // Body position and quaternion, exactly as in its binary file.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(row[9 + i], body[r * 14 + 1 + i]) << r << " " << i;
    }
    EXPECT_NE(t.rows[4][11], t.rows[0][11]); // the buoy moved
}

TEST_F(channelRun, channelsOnlyWritesNoFieldFilesAndTheSameTable) {
    const std::string both = run("both", "both");
    const std::string only = run("only", "channels");
    EXPECT_EQ(filesIn(only),
              (std::set<std::string>{"channels.csv", "setup.txt", "summary.csv", "time.dat"}));
    EXPECT_EQ(tarvoTest::readFile(only + "/channels.csv"),
              tarvoTest::readFile(both + "/channels.csv"));
}

TEST_F(channelRun, restartInPlaceKeepsTheRecordsOfAnUninterruptedRun) {
    const std::string whole = run("whole", "both");
    const std::string parted = run("parted", "both", {"-endTime", "0.1"});
    // In place from 0.05: the records of 0.1 are computed again and the older one is removed.
    run("parted", "both", {"-startState", "-startTime", "0.05", "-endTime", "0.2"});
    const table a = readChannels(whole + "/channels.csv");
    const table b = readChannels(parted + "/channels.csv");
    ASSERT_EQ(a.columns, b.columns);
    ASSERT_EQ(b.rows.size(), a.rows.size());
    for (std::size_t r = 0; r < a.rows.size(); ++r)
        for (std::size_t c = 0; c < a.columns.size(); ++c)
            EXPECT_TRUE(tarvoTest::near(b.rows[r][c], a.rows[r][c], 1e-9, 1e-9))
                << a.columns[c] << " record " << r;
}

// Channels switched on by a restart begin after the time file does. A copy of such
// a directory from an earlier time keeps the channel records up to that time only,
// not the later ones this run computes again.
TEST_F(channelRun, copyFromAnEarlierTimeOfChannelsStartedLaterKeepsNoLaterRecord) {
    const std::string full = run("full", "full", {"-endTime", "0.1"});
    run("full", "both", {"-startState", "-endTime", "0.3"});
    const std::string copy = m_dir.file("copy");
    run("copy", "both", {"-startState", full, "-startTime", "0.2", "-endTime", "0.3"});
    const table source = readChannels(full + "/channels.csv");
    const table copied = readChannels(copy + "/channels.csv");
    ASSERT_FALSE(source.rows.empty());
    double previous = -1.0;
    for (const std::vector<double>& row : copied.rows) {
        EXPECT_GT(row[0], previous) << "times in " << copy << "/channels.csv must increase";
        previous = row[0];
    }
    // Each time once, from the first record of the source up to the end.
    ASSERT_EQ(copied.rows.size(), source.rows.size());
    EXPECT_EQ(copied.rows.front()[0], source.rows.front()[0]);
    EXPECT_EQ(copied.rows.back()[0], source.rows.back()[0]);

    // In place from that time the same: its later records are not left before the new ones.
    const std::string console = tarvoTest::runInProcess(
        {"-f", m_dir.file("case.m"), "-o", full, "-startState", "-startTime", "0.2", "-endTime",
         "0.3", "-addInput", "print.mode", "both"});
    EXPECT_EQ(console.find("its repeated records were not removed"), std::string::npos) << console;
    const table inPlace = readChannels(full + "/channels.csv");
    ASSERT_EQ(inPlace.rows.size(), source.rows.size());
    for (std::size_t r = 0; r < inPlace.rows.size(); ++r)
        EXPECT_EQ(inPlace.rows[r], copied.rows[r]) << "record " << r;
}

using channelRunDeathTest = channelRun;

TEST_F(channelRunDeathTest, restartsThatNeedStateFilesAreRefused) {
    const std::string full = run("full", "full");
    const std::string only = run("only", "channels");
    const std::string input = m_dir.file("case.m");
    TARVO_EXPECT_FATAL(runLoud({"-f", input, "-o", m_dir.file("next"), "-startState", only,
                                "-startTime", "0.1", "-addInput", "print.mode", "both"}),
                       "written with print.mode = channels");
    TARVO_EXPECT_FATAL(runLoud({"-f", input, "-o", m_dir.file("next2"), "-startState", full,
                                "-startTime", "0.1", "-addInput", "print.mode", "channels"}),
                       "print.mode = channels starts fresh runs only");
}

TEST_F(channelRunDeathTest, anUnknownModeIsFatalAndNamesTheKey) {
    const std::string input = m_dir.write("case.m", deckText);
    TARVO_EXPECT_FATAL(
        runLoud({"-f", input, "-o", m_dir.file("bad"), "-addInput", "print.mode", "channel"}),
        "print.mode = channel is not one of");
}

// Records of a time computed again (a repeated coupled step) are removed at close
// from the channel file as from every other file, with or without field files.
class channelCleaning : public ::testing::TestWithParam<const char*> {};

TEST_P(channelCleaning, repeatedTimesKeepTheLatestRecord) {
    std::string text = systemTest::deck({}, std::string("print.mode = ") + GetParam() + ";\n");
    text.replace(text.find("print.format = ascii"), 20, "print.format = binary");
    systemTest::run sim(text);
    for (double t : {0.1, 0.2, 0.1})
        sim.m_system.print(t);
    tarvoTest::coutCapture capture;
    sim.m_system.printCloseAndClean(sim.dir().file("out"));
    EXPECT_NE(capture.str().find("not causal"), std::string::npos);
    EXPECT_EQ(capture.str().find("WARNING"), std::string::npos) << capture.str();
    EXPECT_EQ(tarvoTest::readFile(sim.results("time.dat")), "0\n0.1\n");
    const table t = readChannels(sim.results("channels.csv"));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0][0], 0.0);
    EXPECT_EQ(t.rows[1][0], 0.1);
}

INSTANTIATE_TEST_SUITE_P(modes, channelCleaning, ::testing::Values("channels", "both"));

TEST_F(channelRun, pointsAlongALineAgreeWithThePointFiles) {
    // Two quadrature points by their arc length: an interior one of the first
    // element and the end of the second, where the point takes the element
    // before (4 elements of 7.5 m, 6 GLL points each).
    double z[6], w[6];
    legendreLib::gllQuadrature(6, z, w);
    const int picks[2] = {2, 11};
    std::ostringstream list;
    list.precision(17);
    list << "[" << 7.5 * (1.0 + z[2]) / 2.0 << " " << 15.0 << "]";
    const std::string out = run("points", "both", {"cable1.channelPoints", list.str()});

    const table t = readChannels(out + "/channels.csv");
    ASSERT_EQ(t.columns.size(), 16u + 8u);
    EXPECT_EQ(t.columns[16].rfind("cable1.s", 0), 0u);
    EXPECT_EQ(t.columns[19], t.columns[16].substr(0, t.columns[16].size() - 1) + "T");
    const std::vector<double> position = doubles(out + "/cable1_position.dat");
    const std::vector<double> tension = doubles(out + "/cable1_tension.dat");
    const std::size_t perRecord = position.size() / t.rows.size(), nq = (perRecord - 1) / 3;
    for (std::size_t r = 0; r < t.rows.size(); ++r)
        for (int p = 0; p < 2; ++p) {
            const std::size_t i = std::size_t(picks[p]);
            double T2 = 0.0;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(t.rows[r][16 + 4 * p + c], position[r * perRecord + 1 + c * nq + i],
                            1e-9)
                    << r << " " << p << " " << c;
                const double Tc = tension[r * perRecord + 1 + c * nq + i];
                T2 += Tc * Tc;
            }
            EXPECT_NEAR(t.rows[r][19 + 4 * p], std::sqrt(T2), 1e-9 * std::sqrt(T2)) << r;
        }
}

TEST_F(channelRunDeathTest, aPointOffTheLineIsFatal) {
    const std::string input = m_dir.write("case.m", deckText);
    TARVO_EXPECT_FATAL(runLoud({"-f", input, "-o", m_dir.file("off"), "-addInput", "print.mode",
                                "channels", "cable1.channelPoints", "[10 31]"}),
                       "cable1.channelPoints = 31 lies off the line");
}
