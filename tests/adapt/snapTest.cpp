// The snap example end to end: a tension pulse runs along an adaptive line. The
// mesh follows the pulse, every adaptation of the run keeps the integral of every
// unknown, and the binary results restart and clean with their varying record
// sizes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cable/cable.h"
#include "io/reader.h"
#include "numerics/basis.h"
#include "numerics/numLib.h"
#include "system/mooringSystem.h"
#include "system/tarvoObject.h"
#include "testUtils.h"
#include "time/RK3.h"

namespace {

const std::string example = std::string(TARVO_SOURCE_DIR) + "/examples/snap.m";

/// RK3 whose single steps the test drives itself.
class steppedRK3 : public RK3 {
public:
    explicit steppedRK3(reader& in) : RK3(in) {}
    void step(mooringSystem& system, double t, double dt) { stages(system, t, dt); }
    double instant() const { return nextInstant(); }
};

/// Integral along the cable of each of the 3 d unknown components of stage m_k.
std::vector<double> integrals(const cable& line) {
    const cableState& s = line.m_state;
    const numLib& lib = line.m_numLib;
    std::vector<double> out;
    std::vector<double> nodal(s.m_nQuad);
    for (int c = 0; c < s.m_nComponents; ++c) {
        cable::bwdTrans(lib, s.m_elements, 1, nodal.data(), s.m_q[s.m_k] + c * s.m_nModes);
        double sum = 0.0;
        int offset = 0;
        for (const element& e : s.m_elements) {
            sum +=
                lib.m_bases[e.m_polyOrder].integrateNodal(nodal.data() + offset, 0.5 * e.m_deltax);
            offset += e.m_quadOrder;
        }
        out.push_back(sum);
    }
    return out;
}

/// Arc length (cable units) of the quadrature point with the largest tension.
double peakTension(const cable& line, double& peak) {
    const std::vector<double> s = line.sPlot();
    std::size_t j = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (line.m_tension[i] > line.m_tension[j]) j = i;
    peak = line.m_tension[j];
    return s[j];
}

struct meshLine {
    double t;
    int nel, N;
    std::vector<int> levels;
};

std::vector<meshLine> readMeshFile(const std::string& path) {
    std::vector<meshLine> out;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream f(text);
        meshLine m;
        double dx0 = 0.0;
        f >> m.t >> m.nel >> m.N >> dx0;
        for (int e = 0, P, g, l; e < m.nel && (f >> P >> g >> l); ++e)
            m.levels.push_back(g);
        out.push_back(m);
    }
    return out;
}

std::vector<double> readTimes(const std::string& path) {
    std::vector<double> t;
    std::ifstream in(path);
    for (double x; in >> x;)
        t.push_back(x);
    return t;
}

long fileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : -1;
}

/// Binary files of cable1 hold exactly the records its mesh lines describe (d = 3,
/// two added points: q = nel + N).
void expectRecordSizes(const std::string& dir, std::size_t records) {
    const std::vector<meshLine> mesh = readMeshFile(dir + "/cable1_mesh.dat");
    ASSERT_EQ(mesh.size(), records) << dir;
    long state = 0, vectors = 0, scalars = 0;
    for (const meshLine& m : mesh) {
        state += 1 + 12L * m.N;
        vectors += 1 + 3L * (m.nel + m.N);
        scalars += 1 + (m.nel + m.N);
    }
    EXPECT_EQ(fileSize(dir + "/cable1.dat"), 8 * state);
    EXPECT_EQ(fileSize(dir + "/cable1_tension.dat"), 8 * vectors);
    EXPECT_EQ(fileSize(dir + "/cable1_strain.dat"), 8 * scalars);
}

/// The unknowns of the last record of the binary state file of cable1 (d = 3).
std::vector<double> lastState(const std::string& dir, const std::vector<meshLine>& mesh) {
    long offset = 0;
    for (std::size_t r = 0; r + 1 < mesh.size(); ++r)
        offset += 1 + 12L * mesh[r].N;
    std::vector<double> values(9 * mesh.back().N);
    std::ifstream in(dir + "/cable1.dat", std::ios::binary);
    in.seekg(8 * (offset + 1));
    in.read(reinterpret_cast<char*>(values.data()), std::streamsize(8 * values.size()));
    return in ? values : std::vector<double>();
}

int run(const std::string& arguments, const tarvoTest::tempDir& dir) {
    const std::string command = std::string("'") + TARVO_BINARY_DIR + "/tarvo' -f '" + example +
                                "' " + arguments + " > '" + dir.file("console.txt") + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string bytes(const std::string& path, long from, long count) {
    return tarvoTest::readFile(path).substr(from, count);
}

// The run of the time schemes, step by step, with the integrals of every unknown taken
// just before and after each adaptation.
TEST(snap, meshFollowsThePulseAndEveryAdaptationConservesTheUnknowns) {
    tarvoTest::tempDir dir;
    reader in({"-f", example, "-o", dir.file("out")});
    steppedRK3 scheme(in);
    tarvoTest::coutCapture capture;
    mooringSystem system(in, scheme.m_startTime);
    EXPECT_NE(capture.str().find("Looped initial adpativity mesh 8 times."), std::string::npos);
    cable& line = *system.m_cables[0];
    const double Ls = line.m_scales.m_lengthScale; // metres per cable unit
    const double Fs = line.m_scales.m_forceScale;

    double t = scheme.m_startTime;
    int adaptations = 0, changes = 0;
    double worst = 0.0, minTension = 1e30, maxTension = 0.0;
    std::vector<int> levelsEarly;
    system.print(t);
    while (scheme.m_endTime > t) {
        const std::vector<double> before = integrals(line);
        const int nel = line.m_state.m_nElements, N = line.m_state.m_nModes;
        system.adapt(t);
        const std::vector<double> after = integrals(line);
        ++adaptations;
        if (line.m_state.m_nElements != nel || line.m_state.m_nModes != N) ++changes;
        for (std::size_t c = 0; c < before.size(); ++c) {
            const double scale = std::max(1.0, std::fabs(before[c]));
            worst = std::max(worst, std::fabs(after[c] - before[c]) / scale);
        }
        system.solve(t);
        for (int j = 0; j < line.m_state.m_nQuad; ++j) {
            minTension = std::min(minTension, line.m_tension[j] * Fs);
            maxTension = std::max(maxTension, line.m_tension[j] * Fs);
        }
        if (t == scheme.instant()) {
            system.print(t);
            scheme.m_lastPrintTime = t;
            if (std::fabs(t - 0.03) < 1e-9)
                for (const element& e : line.m_state.m_elements)
                    levelsEarly.push_back(e.m_globalLevel);
        }
        const double target = std::min(scheme.instant(), scheme.m_endTime);
        const double dt = scheme.setTimeStep(t, system);
        scheme.step(system, t, dt);
        t = (dt == target - t) ? target : t + dt;
    }
    scheme.finalise(t, system);
    EXPECT_GT(changes, 10) << adaptations;
    EXPECT_LT(worst, 1e-13) << "largest relative change of an integral over " << adaptations
                            << " adaptations";

    // Stable: the pulse of about 400 kN decays slowly and the line never goes slack.
    EXPECT_GT(minTension, 2e3);
    EXPECT_LT(maxTension, 5e5);

    // At the end (t = 0.15) the middle of the pulse, made at t = 0.01, is 60 m from the
    // anchor: elements there are finer than elsewhere.
    double peak = 0.0;
    const double front = peakTension(line, peak) * Ls;
    EXPECT_NEAR(front, 60.0, 10.0);
    EXPECT_GT(peak * Fs, 2e5);
    double s0 = 0.0, coarsestNear = 0.0, nearSum = 0.0, farSum = 0.0;
    int nearCount = 0, farCount = 0;
    for (const element& e : line.m_state.m_elements) {
        const double mid = (s0 + 0.5 * e.m_deltax) * Ls, length = e.m_deltax * Ls;
        if (std::fabs(mid - front) < 5.0) {
            coarsestNear = std::max(coarsestNear, length);
            nearSum += length;
            ++nearCount;
        } else if (std::fabs(mid - front) > 30.0) {
            farSum += length;
            ++farCount;
        }
        s0 += e.m_deltax;
    }
    ASSERT_GT(nearCount, 0);
    ASSERT_GT(farCount, 0);
    EXPECT_LE(coarsestNear, 5.0);
    EXPECT_LT(nearSum / nearCount, 0.5 * farSum / farCount);
    // Behind the pulse: the last base element was refined while the pulse left the end.
    ASSERT_FALSE(levelsEarly.empty());
    EXPECT_GT(levelsEarly.back(), 0);
    EXPECT_EQ(line.m_state.m_elements.back().m_globalLevel, 0);
}

// A binary run, restarts into new directories from its record at t = 0.08 (one with a
// coarser base mesh in its input) and one in place (which rewrites the later records and
// cleans the files when it closes).
TEST(snap, binaryResultsRestartAndCleanWithVaryingRecordSizes) {
    tarvoTest::tempDir dir;
    const std::string first = dir.file("first"), copy = dir.file("copy");
    ASSERT_EQ(run("-o '" + first + "'", dir), 0) << tarvoTest::readFile(dir.file("console.txt"));
    const std::vector<double> times = readTimes(first + "/time.dat");
    ASSERT_EQ(times.size(), 16u);
    expectRecordSizes(first, 16);
    const std::vector<meshLine> mesh = readMeshFile(first + "/cable1_mesh.dat");
    std::vector<int> counts;
    for (const meshLine& m : mesh)
        counts.push_back(m.nel);
    EXPECT_GT(*std::max_element(counts.begin(), counts.end()), 30);

    ASSERT_EQ(run("-startState '" + first + "' -o '" + copy + "' -startTime 0.08", dir), 0)
        << tarvoTest::readFile(dir.file("console.txt"));
    EXPECT_EQ(readTimes(copy + "/time.dat"), times);
    expectRecordSizes(copy, 16);
    // Records up to t = 0.08 (record 9) are carried over unchanged, mesh lines included.
    long upTo = 0;
    for (int r = 0; r < 9; ++r)
        upTo += 8 * (1 + 12L * mesh[r].N);
    EXPECT_EQ(bytes(copy + "/cable1.dat", 0, upTo), bytes(first + "/cable1.dat", 0, upTo));
    const std::vector<meshLine> copied = readMeshFile(copy + "/cable1_mesh.dat");
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(copied[r].levels, mesh[r].levels) << r;
    // The continuation follows the uninterrupted run: the same meshes and, up to the
    // rounding of the times read back from the time file, the same last state.
    for (std::size_t r = 9; r < copied.size(); ++r)
        EXPECT_EQ(copied[r].levels, mesh[r].levels) << r;
    const std::vector<double> last = lastState(first, mesh), again = lastState(copy, copied);
    ASSERT_EQ(last.size(), again.size());
    double largest = 0.0, difference = 0.0;
    for (std::size_t i = 0; i < last.size(); ++i) {
        largest = std::max(largest, std::fabs(last[i]));
        difference = std::max(difference, std::fabs(last[i] - again[i]));
    }
    EXPECT_LT(difference, 1e-9 * largest);

    // The mesh comes from the record, whatever the base mesh of the input: stores sized
    // from a coarser input must still hold every refinement of the record's mesh.
    const std::string coarse = dir.file("coarse");
    ASSERT_EQ(run("-startState '" + first + "' -o '" + coarse +
                      "' -startTime 0.08 -addInput cable1.mesh.N 2",
                  dir),
              0)
        << tarvoTest::readFile(dir.file("console.txt"));
    EXPECT_EQ(tarvoTest::readFile(coarse + "/cable1_mesh.dat"),
              tarvoTest::readFile(copy + "/cable1_mesh.dat"));
    EXPECT_EQ(tarvoTest::readFile(coarse + "/cable1.dat"),
              tarvoTest::readFile(copy + "/cable1.dat"));

    // In place: records after 0.08 are written again and the files cleaned on closing.
    ASSERT_EQ(run("-startState -o '" + first + "' -startTime 0.08", dir), 0)
        << tarvoTest::readFile(dir.file("console.txt"));
    const std::string console = tarvoTest::readFile(dir.file("console.txt"));
    EXPECT_NE(console.find("time file was not causal, cleaning all output files..."),
              std::string::npos)
        << console;
    EXPECT_EQ(readTimes(first + "/time.dat"), times);
    expectRecordSizes(first, 16);
    EXPECT_EQ(tarvoTest::readFile(first + "/cable1_mesh.dat"),
              tarvoTest::readFile(copy + "/cable1_mesh.dat"));
    EXPECT_EQ(tarvoTest::readFile(first + "/cable1.dat"),
              tarvoTest::readFile(copy + "/cable1.dat"));
}

} // namespace
