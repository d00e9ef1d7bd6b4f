// The mesh graded around the touchdown points of a grounded catenary: the
// element lengths, the mesh line that keeps them, a restart on them, the input
// checks, and the convergence of the bench line that it is for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

#include "api/tarvo.h"
#include "cable/cableState.h"
#include "cable/meshGrading.h"
#include "testDecks.h"
#include "testUtils.h"

namespace {

const std::string example = std::string(TARVO_SOURCE_DIR) + "/examples/catenary.m";

/// Element end positions of lengths, from 0.
std::vector<double> ends(const std::vector<double>& lengths) {
    std::vector<double> out{0.0};
    for (double l : lengths)
        out.push_back(out.back() + l);
    return out;
}

bool hasEnd(const std::vector<double>& lengths, double s) {
    for (double e : ends(lengths))
        if (std::fabs(e - s) < 1e-9 * (1.0 + std::fabs(s))) return true;
    return false;
}

struct gradingCase {
    const char* name;
    int N;
    double g0, g1;
    std::vector<double> zoneEnds; // element ends expected (zone ends or touchdowns)
    bool uniform;
};

TEST(meshGrading, touchdownLengthsCoverTheLineWithZonesOfSmallEqualElements) {
    const double L = 350.0;
    // Bench line: grounded from the anchor to 161.626 m, suspended length 188.374 m;
    // zone from 161.626 - 0.2 x 188.374 to 161.626 + 0.15 x 188.374.
    const double td = 161.626, S = L - td;
    const gradingCase cases[] = {
        {"end touchdown", 4, 0.0, td, {td - 0.2 * S, td + 0.15 * S}, false},
        {"end touchdown, finer", 12, 0.0, td, {td - 0.2 * S, td + 0.15 * S}, false},
        {"both ends suspended",
         9,
         60.0,
         250.0,
         {60.0 - 0.15 * 60.0, 60.0 + 0.2 * 60.0, 250.0 - 0.2 * 100.0, 250.0 + 0.15 * 100.0},
         false},
        {"too few elements for the zones: the touchdown alone", 2, 0.0, td, {td}, false},
        {"no touchdown (grounded at both ends)", 5, 0.0, L, {}, true},
        {"fully suspended", 5, 200.0, 100.0, {}, true},
        {"one element", 1, 0.0, td, {}, true},
    };
    for (const gradingCase& c : cases) {
        const std::vector<double> l = meshGrading::touchdownLengths(c.N, L, c.g0, c.g1);
        ASSERT_EQ(int(l.size()), c.N) << c.name;
        EXPECT_NEAR(std::accumulate(l.begin(), l.end(), 0.0), L, 1e-9 * L) << c.name;
        for (double x : l)
            EXPECT_GT(x, 0.0) << c.name;
        for (double s : c.zoneEnds)
            EXPECT_TRUE(hasEnd(l, s)) << c.name << ": no element end at " << s;
        const double shortest = *std::min_element(l.begin(), l.end());
        const double longest = *std::max_element(l.begin(), l.end());
        if (c.uniform) {
            EXPECT_NEAR(shortest, longest, 1e-12 * L) << c.name;
            continue;
        }
        if (c.zoneEnds.size() >= 2) {
            EXPECT_GT(longest, 1.2 * shortest) << c.name << ": not graded";
        }
        // The elements of a zone are all equal, and shorter than every element outside.
        const std::vector<double> e = ends(l);
        double zoneLongest = 0.0, outsideShortest = L;
        for (std::size_t k = 0; k < l.size(); ++k) {
            const double mid = 0.5 * (e[k] + e[k + 1]);
            bool inZone = false;
            for (std::size_t z = 0; z + 1 < c.zoneEnds.size(); z += 2)
                if (mid > c.zoneEnds[z] && mid < c.zoneEnds[z + 1]) {
                    inZone = true;
                    const std::size_t first =
                        std::upper_bound(e.begin(), e.end(), c.zoneEnds[z] + 1e-9) - e.begin() - 1;
                    EXPECT_NEAR(l[k], l[first], 1e-9 * L) << c.name << " element " << k;
                }
            if (inZone)
                zoneLongest = std::max(zoneLongest, l[k]);
            else
                outsideShortest = std::min(outsideShortest, l[k]);
        }
        if (c.zoneEnds.size() >= 2) {
            EXPECT_LT(zoneLongest, outsideShortest) << c.name;
        }
    }
}

TEST(meshGrading, meshLineCarriesTheLengthsOfAGradedMesh) {
    std::vector<element> elements;
    double t = 0.0;
    int nel = 0, N = 0;
    // Levels only: lengths from the base length; with lengths after the levels: those.
    ASSERT_TRUE(
        cableState::parseMeshLine("0\t2\t10\t4\t4\t0\t0\t4\t1\t-1", 1, elements, t, nel, N));
    EXPECT_EQ(elements[0].m_deltax, 4.0);
    EXPECT_EQ(elements[1].m_deltax, 2.0);
    ASSERT_TRUE(cableState::parseMeshLine("0\t2\t10\t4\t4\t0\t0\t4\t0\t0\t3.25\t4.75", 1, elements,
                                          t, nel, N));
    EXPECT_EQ(elements[0].m_deltax, 3.25);
    EXPECT_EQ(elements[1].m_deltax, 4.75);
}

/// The fairlead tension magnitudes [N] of channels.csv with their times.
void fairlead(const std::string& path, std::vector<double>& t, std::vector<double>& T) {
    std::istringstream text(tarvoTest::readFile(path));
    std::string line;
    std::getline(text, line);
    std::istringstream header(line);
    int column = -1, k = 0;
    for (std::string name; std::getline(header, name, ','); ++k)
        if (name == "cable1.end.T") column = k;
    ASSERT_GE(column, 0) << path;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        std::string f;
        for (int i = 0; std::getline(fields, f, ','); ++i) {
            if (i == 0) t.push_back(std::strtod(f.c_str(), nullptr));
            if (i == column) T.push_back(std::strtod(f.c_str(), nullptr));
        }
    }
}

/// First-harmonic amplitude at 0.1 Hz (least squares of mean + a cos + b sin) and
/// the largest 0.5 s centred moving average of the fairlead tension over 40-60 s, kN.
void figures(const std::string& dir, double& amplitude, double& averageMax) {
    std::vector<double> t, T;
    fairlead(dir + "/channels.csv", t, T);
    const double w = 2.0 * M_PI / 10.0;
    double S[3][3] = {}, r[3] = {};
    averageMax = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] < 40.0 - 1e-9) continue;
        const double f[3] = {1.0, std::cos(w * t[i]), std::sin(w * t[i])};
        for (int a = 0; a < 3; ++a) {
            r[a] += f[a] * T[i];
            for (int b = 0; b < 3; ++b)
                S[a][b] += f[a] * f[b];
        }
        if (i >= 25 && i + 25 < t.size()) {
            double sum = 0.0;
            for (std::size_t j = i - 25; j <= i + 25; ++j)
                sum += T[j];
            averageMax = std::max(averageMax, sum / 51.0);
        }
    }
    // Solve the 3 x 3 normal equations (Cramer's rule).
    auto det = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double D = det(S);
    double c[3];
    for (int k = 0; k < 3; ++k) {
        double M[3][3];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                M[a][b] = b == k ? r[a] : S[a][b];
        c[k] = det(M) / D;
    }
    amplitude = std::hypot(c[1], c[2]) / 1e3;
    averageMax /= 1e3;
}

// The bench line (60 s, surging fairlead, touchdown on a stiff seabed): on a
// uniform mesh the amplitude error jumps with the element count (3, 4, 6, 10
// elements: -0.35, +0.46, +0.90, +0.39 %), as the touchdown sweeps through the
// elements; graded around the touchdown it falls with every refinement, in the
// amplitude and in the 0.5 s-average max. Reference: the converged figures of the
// bench case (137.661 and 404.30 kN).
TEST(touchdownGrading, benchLineErrorFallsWithEveryRefinement) {
    tarvoTest::tempDir dir;
    double lastAmplitude = 1e9, lastMax = 1e9;
    for (int n : {3, 4, 6, 10}) {
        const std::string out = dir.file("n" + std::to_string(n));
        tarvoTest::runInProcess({"-f", example, "-o", out, "-addInput", "cable1.mesh.N",
                                 std::to_string(n), "cable1.mesh.grading", "touchdown",
                                 "time.scheme", "RK45", "time.cfl", "2.0", "print.dt", "0.01",
                                 "print.mode", "channels", "print.interpolate", "1"});
        double amplitude = 0.0, averageMax = 0.0;
        figures(out, amplitude, averageMax);
        const double amplitudeError = std::fabs(amplitude / 137.661 - 1.0);
        const double maxError = std::fabs(averageMax / 404.30 - 1.0);
        EXPECT_LT(amplitudeError, lastAmplitude) << n << " elements: amplitude " << amplitude;
        EXPECT_LT(maxError, lastMax) << n << " elements: 0.5 s-average max " << averageMax;
        if (n >= 4) {
            EXPECT_LT(amplitudeError, 0.002) << n << " elements: amplitude " << amplitude;
        }
        lastAmplitude = amplitudeError;
        lastMax = maxError;
    }
    EXPECT_LT(lastAmplitude, 0.0005);
    EXPECT_LT(lastMax, 0.001);
}

// A restart runs on the graded mesh of its source: the records after it are
// those of the uninterrupted run, byte for byte.
TEST(touchdownGrading, restartContinuesOnTheGradedMesh) {
    tarvoTest::tempDir dir;
    const std::string A = dir.file("A"), B = dir.file("B");
    const std::vector<std::string> keys{
        "-addInput", "cable1.mesh.N", "5",   "cable1.mesh.grading", "touchdown", "print.format",
        "binary",    "print.dt",      "0.05"};
    auto options = [&](std::vector<std::string> o) {
        o.insert(o.end(), keys.begin(), keys.end());
        return o;
    };
    tarvoTest::runInProcess(options({"-f", example, "-o", A, "-endTime", "0.2"}));
    tarvoTest::runInProcess(options({"-f", example, "-o", B, "-endTime", "0.1"}));
    const std::string console = tarvoTest::runInProcess(
        options({"-f", example, "-o", B, "-startState", "-startTime", "0.1", "-endTime", "0.2"}));
    ASSERT_NE(console.find("simulation ended at t = 0.2 s."), std::string::npos) << console;
    const std::string mesh = tarvoTest::readFile(A + "/cable1_mesh.dat");
    // Time, nel, N, base length, 5 x (order, levels), then the 5 lengths.
    EXPECT_EQ(std::count(mesh.begin(), mesh.end(), '\t'), 3 + 4 * 5) << mesh;
    EXPECT_EQ(tarvoTest::readFile(B + "/cable1_mesh.dat"), mesh);
    for (const char* name : {"cable1.dat", "cable1_tension.dat", "time.dat"})
        EXPECT_EQ(tarvoTest::readFile(B + "/" + name), tarvoTest::readFile(A + "/" + name)) << name;
}

/// One run of the driver with its console output on the console.
void runLoud(const std::vector<std::string>& options) {
    std::vector<const char*> argv{"tarvo"};
    for (const std::string& o : options)
        argv.push_back(o.c_str());
    tarvo run(int(argv.size()), argv.data());
}

TEST(touchdownGradingDeathTest, badGradingInputIsFatalAndNamesTheKey) {
    tarvoTest::tempDir dir;
    const std::string out = dir.file("out");
    const struct {
        std::vector<std::string> keys;
        const char* message;
    } cases[] = {
        {{"cable1.mesh.grading", "geometric"}, "cable1.mesh.grading = geometric"},
        {{"cable1.mesh.touchdownZone", "[0.2]"}, "cable1.mesh.touchdownZone"},
        {{"cable1.mesh.touchdownZone", "[0.2 -1]"}, "cable1.mesh.touchdownZone"},
        {{"cable1.mesh.grading", "touchdown", "cable1.adaptivity", "2"}, "fixed mesh"},
        {{"cable1.mesh.grading", "touchdown", "cable1.IC.type", "preStrain"}, "IC.type"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options{"-f", example, "-o", out, "-addInput", "time.end", "0.01"};
        options.insert(options.end(), c.keys.begin(), c.keys.end());
        TARVO_EXPECT_FATAL(runLoud(options), c.message) << c.keys[0];
    }
}

} // namespace
