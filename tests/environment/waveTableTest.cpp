// Tabulated irregular-sea kinematics against the direct sum over the
// components: within the tolerance everywhere in the water, the same values
// whatever the order of evaluation or the number of threads, and the direct sum
// where a point lies outside the table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/tarvo.h"
#include "environment/irregularWave.h"
#include "inputFile.h"
#include "io/globals.h"
#include "io/tarvoError.h"
#include "testDecks.h"
#include "testUtils.h"

namespace {

const double pi = 3.141592653589793;

void set3D() {
    tarvoTest::setSettings(3, {0, 0, -9.81}, 1025.0, 1.2, 0.0);
}

struct sea {
    tarvoTest::inputFile table, direct;
    irregularWave tab, dir;
    explicit sea(const std::string& keys)
        : table(keys), direct(keys + "wave.kinematics = direct;\n"), tab(table.r), dir(direct.r) {}
};

std::string seaKeys(const std::string& extra) {
    return "wave.type = irregular;\n" + extra;
}

// A record of 64 s: two swells and a short sea, sampled every 0.25 s.
std::string writeRecord(const tarvoTest::tempDir& dir) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        const double t = 0.25 * i;
        const double eta = 1.5 * std::cos(2 * pi * t / 12.8 + 0.3) +
                           0.8 * std::cos(2 * pi * t / 8.0 - 1.0) +
                           0.2 * std::sin(2 * pi * t / 2.0);
        text += std::to_string(t) + " " + std::to_string(eta) + "\n";
    }
    return dir.write("eta.dat", text);
}

struct accuracyCase {
    const char* name;
    const char* keys;
    double depth;     // water depth of the points (m)
    double tolerance; // wave.tableTolerance
};

class waveTableAccuracy : public ::testing::TestWithParam<accuracyCase> {};

} // namespace

// At random points in the water over the lines' reach and random times, every
// component of velocity and acceleration of the table is within the tolerance
// times the rms of the quantity at the still water level of the direct sum.
TEST_P(waveTableAccuracy, matchesTheDirectSumWithinTheTolerance) {
    set3D();
    const accuracyCase& c = GetParam();
    tarvoTest::tempDir files;
    std::string keys =
        seaKeys(c.keys) + "wave.tableTolerance = " + std::to_string(c.tolerance) + ";\n";
    if (std::string(c.keys).find("elevationFile") != std::string::npos)
        keys = seaKeys("wave.elevationFile = " + writeRecord(files) + ";\n" + c.keys) +
               "wave.tableTolerance = " + std::to_string(c.tolerance) + ";\n";
    sea w(keys);
    ASSERT_TRUE(w.tab.m_table);
    ASSERT_FALSE(w.dir.m_table);
    const waveTable& table = *w.tab.m_table;
    const double sigma[2] = {table.m_sigmaU, table.m_sigmaA};

    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 400;
    std::vector<double> p(3 * n), u(3 * n), a(3 * n), rho(n), ud(3 * n), ad(3 * n), rhod(n);
    double worst[2] = {0.0, 0.0};
    for (int round = 0; round < 6; ++round) {
        const double t = 2000.0 * unit(random);
        for (int i = 0; i < n; ++i) {
            p[i] = -600.0 + 1200.0 * unit(random);
            p[n + i] = -600.0 + 1200.0 * unit(random);
            // Half the points in the top 10 m, where the short components live.
            const double depth = i % 2 ? 10.0 : c.depth;
            p[2 * n + i] = -depth * unit(random);
        }
        w.tab.evaluate(t, n, p.data(), u.data(), a.data(), rho.data());
        w.dir.evaluate(t, n, p.data(), ud.data(), ad.data(), rhod.data());
        for (int i = 0; i < 3 * n; ++i) {
            worst[0] = std::max(worst[0], std::fabs(u[i] - ud[i]) / sigma[0]);
            worst[1] = std::max(worst[1], std::fabs(a[i] - ad[i]) / sigma[1]);
        }
    }
    EXPECT_LE(worst[0], c.tolerance) << "velocity";
    EXPECT_LE(worst[1], c.tolerance) << "acceleration";
    // The comparison is not trivially met: the sea moves and the table is not exact.
    EXPECT_GT(worst[0] + worst[1], 0.0);
    EXPECT_GT(table.m_sigmaU, 0.0);
    EXPECT_EQ(table.m_fallbacks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    seas, waveTableAccuracy,
    ::testing::Values(
        accuracyCase{"jonswapFiniteDepth",
                     "wave.Hs = 6;\nwave.Tp = 10;\nwave.componentMethod = equalEnergy;\n"
                     "wave.depth = 150;\nwave.direction = 25;\n",
                     150.0, 1e-3},
        accuracyCase{"jonswapShallow",
                     "wave.Hs = 3;\nwave.Tp = 9;\nwave.depth = 25;\nwave.components = 80;\n", 25.0,
                     1e-3},
        accuracyCase{"piersonMoskowitzDeep",
                     "wave.spectrum = PiersonMoskowitz;\nwave.Hs = 4;\nwave.Tp = 8;\n"
                     "wave.direction = -60;\n",
                     400.0, 1e-3},
        accuracyCase{"tightTolerance", "wave.Hs = 6;\nwave.Tp = 10;\nwave.depth = 150;\n", 150.0,
                     1e-5},
        accuracyCase{"looseTolerance", "wave.Hs = 6;\nwave.Tp = 10;\nwave.depth = 150;\n", 150.0,
                     2e-2},
        accuracyCase{"elevationRecord", "elevationFile\nwave.depth = 60;\nwave.direction = 90;\n",
                     60.0, 1e-3}),
    [](const ::testing::TestParamInfo<accuracyCase>& info) { return info.param.name; });

// A point below the table (more than its margin under a finite seabed) is
// summed directly: the same bits as the direct sum, and it is counted. Points
// above the still water level have no wave motion and air density. In deep
// water, points below the table's last node, where every component has
// decayed, get zeros within the tolerance.
TEST(waveTable, pointsOutsideTheTable) {
    set3D();
    sea finite(seaKeys("wave.Hs = 6;\nwave.Tp = 10;\nwave.depth = 50;\nwave.components = 40;\n"));
    ASSERT_TRUE(finite.tab.m_table);
    const double bottom = finite.tab.m_table->m_z.back();
    ASSERT_LT(bottom, -50.0);
    ASSERT_FALSE(finite.tab.m_table->m_zeroBelow);
    const int n = 3;
    std::vector<double> p{10.0, -30.0, 7.0, 0.0, 5.0, 0.0, bottom - 5.0, -20.0, 1.0};
    std::vector<double> u(9), a(9), rho(3), ud(9), ad(9), rhod(3);
    finite.tab.evaluate(37.3, n, p.data(), u.data(), a.data(), rho.data());
    finite.dir.evaluate(37.3, n, p.data(), ud.data(), ad.data(), rhod.data());
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(u[c * n], ud[c * n]) << "direct sum below the table, component " << c;
        EXPECT_EQ(a[c * n], ad[c * n]);
        EXPECT_EQ(u[c * n + 2], 0.0) << "above the level";
        EXPECT_EQ(a[c * n + 2], 0.0);
    }
    EXPECT_NE(u[0], 0.0);
    EXPECT_EQ(rho[2], 1.2);
    EXPECT_EQ(finite.tab.m_table->m_fallbacks, 1);

    sea deep(seaKeys("wave.Hs = 6;\nwave.Tp = 10;\nwave.components = 40;\n"));
    const waveTable& t = *deep.tab.m_table;
    ASSERT_TRUE(t.m_zeroBelow);
    std::vector<double> q{3.0, 0.0, t.m_z.back() - 1.0};
    deep.tab.evaluate(12.0, 1, q.data(), u.data(), a.data(), rho.data());
    deep.dir.evaluate(12.0, 1, q.data(), ud.data(), ad.data(), rhod.data());
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(u[c], 0.0);
        EXPECT_LE(std::fabs(ud[c]), 1e-3 * t.m_sigmaU);
        EXPECT_LE(std::fabs(ad[c]), 1e-3 * t.m_sigmaA);
    }
    EXPECT_EQ(t.m_fallbacks, 0);
}

namespace {

std::vector<char> bytes(const std::vector<double>& v) {
    std::vector<char> b(v.size() * sizeof(double));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// Points along three lines from anchors at 550 m to a fairlead near the surface.
std::vector<double> linePoints(int n) {
    std::vector<double> p(3 * n);
    for (int i = 0; i < n; ++i) {
        const double f = double(i % (n / 3)) / (n / 3), angle = 2 * pi / 3 * (i / (n / 3));
        p[i] = 550.0 * (1 - f) * std::cos(angle);
        p[n + i] = 550.0 * (1 - f) * std::sin(angle);
        p[2 * n + i] = -150.0 + 140.0 * f * f;
    }
    return p;
}

} // namespace

// The values at a time depend on that time alone: a table that has stepped
// through earlier times (and gone back, as a repeated coupled step does), a
// fresh one, and one filled by three threads at once give the same bits.
TEST(waveTable, valuesDoNotDependOnHistoryOrThreads) {
    set3D();
    const std::string keys =
        seaKeys("wave.Hs = 6;\nwave.Tp = 10;\nwave.depth = 150;\nwave.components = 60;\n");
    tarvoTest::inputFile a(keys), b(keys), c(keys);
    irregularWave stepped(a.r), fresh(b.r), threaded(c.r);
    const int n = 300;
    const std::vector<double> p = linePoints(n);
    std::vector<double> u(3 * n), acc(3 * n), rho(n);
    const double dt = stepped.m_table->m_dt;
    const double t = 40.0 * dt + 0.37 * dt; // inside an interval between two levels
    for (double s = 0.0; s < t + 8 * dt; s += 0.3 * dt)
        stepped.evaluate(s, n, p.data(), u.data(), acc.data(), rho.data());
    stepped.evaluate(t, n, p.data(), u.data(), acc.data(), rho.data());
    const std::vector<char> su = bytes(u), sa = bytes(acc);

    fresh.evaluate(t, n, p.data(), u.data(), acc.data(), rho.data());
    EXPECT_TRUE(bytes(u) == su);
    EXPECT_TRUE(bytes(acc) == sa);

    // Three threads, each a third of the points, all at the same time.
    const int m = n / 3;
    std::vector<std::vector<double>> parts(3);
    std::vector<std::thread> pool;
    for (int k = 0; k < 3; ++k)
        pool.emplace_back([&, k] {
            std::vector<double> q(3 * m), uk(3 * m), ak(3 * m), rk(m);
            for (int dim = 0; dim < 3; ++dim)
                for (int i = 0; i < m; ++i)
                    q[dim * m + i] = p[dim * n + k * m + i];
            for (int repeat = 0; repeat < 20; ++repeat)
                threaded.evaluate(t - (19 - repeat) * 0.5 * dt, m, q.data(), uk.data(), ak.data(),
                                  rk.data());
            parts[k] = uk;
            parts[k].insert(parts[k].end(), ak.begin(), ak.end());
        });
    for (std::thread& th : pool)
        th.join();
    std::vector<double> ut(3 * n), at(3 * n);
    for (int k = 0; k < 3; ++k)
        for (int dim = 0; dim < 3; ++dim)
            for (int i = 0; i < m; ++i) {
                ut[dim * n + k * m + i] = parts[k][dim * m + i];
                at[dim * n + k * m + i] = parts[k][3 * m + dim * m + i];
            }
    EXPECT_TRUE(bytes(ut) == su);
    EXPECT_TRUE(bytes(at) == sa);
}

// The input is checked: an unknown kinematics name and a tolerance out of range
// end with a message that names the key.
TEST(waveTableDeathTest, badKeysAreFatal) {
    set3D();
    const std::string keys = seaKeys("wave.Hs = 6;\nwave.Tp = 10;\n");
    TARVO_EXPECT_FATAL(
        {
            tarvoTest::inputFile in(keys + "wave.kinematics = tabled;\n");
            irregularWave w(in.r);
        },
        "wave.kinematics");
    for (const char* bad : {"0", "-1e-3", "1.5"})
        TARVO_EXPECT_FATAL(
            {
                tarvoTest::inputFile in(keys + "wave.tableTolerance = " + bad + ";\n");
                irregularWave w(in.r);
            },
            "wave.tableTolerance");
}

namespace {

// The buoy deck with a second line to the buoy and an irregular sea: the lines
// and the buoy are evaluated concurrently when threads > 1.
const char* const seaDeck = "wave.type = irregular;\nwave.Hs = 4;\nwave.Tp = 8;\n"
                            "wave.depth = 50;\nwave.components = 50;\nwave.rampTime = 0.1;\n";

std::string twoLinesInASea(int threads) {
    return tarvoTest::buoy({{"END", "0.3"}},
                           std::string(seaDeck) +
                               "vertexLocations = [1, 0.0, 0.0, -50.0,\n"
                               "    2, 6.0, 0.0, -20.4,\n    3, 12.0, 0.0, -50.0];\n"
                               "bc2.mode = fixed;\nbc2.vertex = 3;\ncable2.typeNumber = 1;\n"
                               "cable2.startVertex = 3;\ncable2.endVertex = 2;\n"
                               "cable2.length = 30.0;\ncable2.mesh.N = 4;\n"
                               "cable2.IC.type = preStrain;\nthreads = " +
                               std::to_string(threads) + ";\n");
}

const char* const runFiles[] = {
    "time.dat", "rb1.dat", "cable1.dat", "cable2.dat", "cable1_tension.dat", "cable2_velocity.dat"};

} // namespace

// Whole runs: one and three threads write the same bytes, and a run restarted
// between two time levels of the table ends with the bytes of the run without
// a break.
TEST(waveTable, runsAreBitwiseTheSameForThreadsAndRestarts) {
    set3D();
    tarvoTest::inputFile sea(seaKeys(seaDeck));
    irregularWave w(sea.r);
    ASSERT_TRUE(w.m_table);
    const double level = 0.15 / w.m_table->m_dt;
    ASSERT_GT(level - std::floor(level), 0.05) << "the restart must fall between two levels";

    tarvoTest::tempDir dir;
    const std::string one = dir.write("one.m", twoLinesInASea(1));
    const std::string three = dir.write("three.m", twoLinesInASea(3));
    const std::string A = dir.file("A"), B = dir.file("B"), C = dir.file("C");
    tarvoTest::runInProcess({"-f", one, "-o", A});
    tarvoTest::runInProcess({"-f", three, "-o", B});
    tarvoTest::runInProcess({"-f", one, "-o", C, "-endTime", "0.15"});
    const std::string console = tarvoTest::runInProcess(
        {"-f", one, "-o", C, "-startState", "-startTime", "0.15", "-endTime", "0.3"});
    EXPECT_NE(console.find("simulation ended at t = 0.3 s."), std::string::npos) << console;
    for (const char* name : runFiles) {
        const std::string a = tarvoTest::readFile(A + "/" + name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_TRUE(tarvoTest::readFile(B + "/" + name) == a) << "three threads: " << name;
        EXPECT_TRUE(tarvoTest::readFile(C + "/" + name) == a) << "restarted: " << name;
    }
    // The lines moved in the sea: the records differ from the first.
    const std::string velocity = tarvoTest::readFile(A + "/cable2_velocity.dat");
    const std::size_t record = velocity.size() / 7;
    EXPECT_NE(velocity.substr(0, record), velocity.substr(velocity.size() - record));
}
