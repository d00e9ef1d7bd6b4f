// cable result files of a fresh run: state, mesh and point-wise records, and
// the arc-length file.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cableFixture.h"
#include "numerics/basis.h"

using cableTest::cableFixture;
using cableTest::deck;

namespace {

/// The records of a result file; each starts with its time. Binary records hold n values.
std::vector<std::vector<double>> records(const std::string& path, bool binary, int n) {
    std::vector<std::vector<double>> out;
    const std::string bytes = tarvoTest::readFile(path);
    if (binary) {
        // A binary record is the time followed by n doubles with no separator, so for n = 36 it
        // takes 37 * 8 = 296 bytes.
        const std::size_t size = sizeof(double) * (n + 1);
        // The bound admits whole records only. A partial record at the end is not copied and shows
        // up as a non-zero remainder in the check after the loop.
        for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
            std::vector<double> r(n + 1);
            std::copy(bytes.data() + at, bytes.data() + at + size,
                      reinterpret_cast<char*>(r.data()));
            out.push_back(r);
        }
        EXPECT_EQ(bytes.size() % size, 0u) << path;
        return out;
    }
    std::istringstream text(bytes);
    std::string line;
    // Each line counts as one record, so a blank line would add an empty record and fail the field
    // count.
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        std::vector<double> r;
        double v;
        while (fields >> v)
            r.push_back(v);
        EXPECT_EQ(int(r.size()), n + 1) << path;
        out.push_back(r);
    }
    return out;
}

bool exists(const std::string& path) {
    return std::ifstream(path).good();
}

/// A straight cable at strain 0.01 (T = 10 N) moving at (0, 0.5, 0), fields evaluated.
void prepare(cableFixture& f) {
    cable& c = f.c();
    // Only the non-zero components are set, because load passes zeroed arrays. The strain is |q| -
    // 1 = 0.01, and with EA = 1000 N the tension is 1000 * 0.01 = 10 N.
    f.load([](double s, double* r, double* q, double* v) {
        r[0] = 1.01 * s;
        q[0] = 1.01;
        v[1] = 0.5;
    });
    // There are no vertices here, so the cable's own end values stand in for theirs before the
    // fields are evaluated.
    f.exchangeOwnEndValues();
    c.getStrain();
    c.getMoment();
    c.getTension(0.0);
}

} // namespace

// The parameter is true for binary files and false for text. It selects both the print format in
// the deck and the way records() parses the result.
class cableResults : public ::testing::TestWithParam<bool> {};

TEST_P(cableResults, freshRunWritesStateMeshAndPhysicalPointFields) {
    cableTest::setGlobals();
    const bool binary = GetParam();
    deck input;
    input.extra = binary ? "print.format = binary;\n" : "print.format = ascii;\n";
    cableFixture f(input);
    cable& c = f.c();
    ASSERT_EQ(c.m_binary, binary);
    prepare(f);
    c.printOpen(f.in(), -1, 't');
    // The same state is printed at two times, so the checks on record [1] also show that the
    // second print appends.
    c.print(0.0);
    c.print(0.5);
    c.printClose();

    const int nq = f.nq(), N = c.m_state.m_nModes;
    // With 2 elements N is 10, so a state record holds 120 values after its time. Index 1 + i
    // below skips that time.
    const auto state = records(f.dir().file("cable1.dat"), binary, 4 * 3 * N);
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(state[1][0], 0.5);
    for (int i = 0; i < c.m_state.m_size; ++i)
        EXPECT_TRUE(tarvoTest::near(state[1][1 + i], c.m_state.m_q[0][i], 0.0, 1e-15)) << i;

    // A fixed mesh is written once; its base length is in metres.
    EXPECT_EQ(tarvoTest::readFile(f.dir().file("cable1_mesh.dat")),
              "0\t2\t10\t5\t4\t0\t0\t4\t0\t0\n");

    // Taken after prepare, when the cable is non-dimensional, so s runs from 0 to 1 and the
    // position check multiplies by the 10 m length: s = 1 gives x = 10.1 m.
    const std::vector<double> s = c.sPlot();
    const auto position = records(f.dir().file("cable1_position.dat"), binary, 3 * nq);
    const auto velocity = records(f.dir().file("cable1_velocity.dat"), binary, 3 * nq);
    const auto tangent = records(f.dir().file("cable1_tangent.dat"), binary, 3 * nq);
    const auto tension = records(f.dir().file("cable1_tension.dat"), binary, 3 * nq);
    const auto strain = records(f.dir().file("cable1_strain.dat"), binary, nq);
    const auto strainRate = records(f.dir().file("cable1_strainRate.dat"), binary, nq);
    for (const auto* file : {&position, &velocity, &tangent, &tension, &strain, &strainRate}) {
        ASSERT_EQ(file->size(), 2u);
        EXPECT_EQ((*file)[1][0], 0.5);
    }
    const double velocityScale = c.m_scales.m_velocityScale; // 10 m/s
    // Vector records store all x values, then all y, then all z. With nq = 12, the y component at
    // point 0 is therefore at index 1 + 12 = 13.
    for (int j = 0; j < nq; ++j) {
        EXPECT_TRUE(tarvoTest::near(position[1][1 + j], 1.01 * 10.0 * s[j], 1e-12)) << j;
        // momentum (gamma0 = 1 in cable units) times the velocity scale; bit for bit in
        // binary, to the 16 digits of the text records
        const double v = c.m_nodal[7 * nq + j] * velocityScale;
        if (binary) {
            EXPECT_EQ(velocity[1][1 + nq + j], v) << j;
        } else {
            EXPECT_TRUE(tarvoTest::near(velocity[1][1 + nq + j], v, 0.0, 1e-15)) << j;
        }
        // Compares with the loaded physical velocity, whereas the check above only compares with
        // what the cable itself stores.
        EXPECT_TRUE(tarvoTest::near(velocity[1][1 + nq + j], 0.5, 1e-13)) << j;
        // The loaded tangent has length 1.01, but the file holds the unit vector.
        EXPECT_TRUE(tarvoTest::near(tangent[1][1 + j], 1.0, 1e-14)) << j;
        EXPECT_TRUE(tarvoTest::near(tension[1][1 + j], 10.0, 1e-10)) << j;
        EXPECT_TRUE(tarvoTest::near(strain[1][1 + j], 0.01, 1e-13)) << j;
        // The whole cable moves at one velocity, so nothing stretches and the rate is exactly
        // zero.
        EXPECT_EQ(strainRate[1][1 + j], 0.0) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(cable, cableResults, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "binary" : "text";
                         });

TEST(cable, printModeOtherThanOneWritesOnlyStateAndMesh) {
    cableTest::setGlobals();
    deck input;
    input.extra = "print.mode = 0;\n";
    cableFixture f(input);
    cable& c = f.c();
    prepare(f);
    c.printOpen(f.in(), -1, 't');
    c.print(0.0);
    c.printClose();
    EXPECT_TRUE(exists(f.dir().file("cable1.dat")));
    EXPECT_TRUE(exists(f.dir().file("cable1_mesh.dat")));
    // The fixture's directory is its own, so a file found here could only come from this run.
    for (const char* name : {"position", "velocity", "tangent", "tension", "strain", "strainRate"})
        EXPECT_FALSE(exists(f.dir().file(std::string("cable1_") + name + ".dat"))) << name;
}

TEST(cable, printSPlotOfTwoElementsWritesTheArcLengthsInMetres) {
    cableTest::setGlobals();
    deck input;
    input.length = 20.0;
    input.nel = 2;
    cableFixture f(input, 1); // Q = 5
    cable& c = f.c();
    prepare(f); // non-dimensional from here on
    c.printSPlot(f.dir().path());
    std::istringstream line(tarvoTest::readFile(f.dir().file("cable1_sPlot.dat")));
    std::string first;
    line >> first;
    // Read as a string to pin the exact text of the leading field, since a number would also
    // accept 0.0.
    EXPECT_EQ(first, "0");
    std::vector<double> s;
    double v;
    while (line >> v)
        s.push_back(v);
    ASSERT_EQ(s.size(), 10u);
    const basis& b = f.lib().m_bases[4];
    // Each element is 10 m long, so a point x in [-1, 1] maps to 5 + 5x in the first and 15 + 5x
    // in the second.
    for (int j = 0; j < 5; ++j) {
        // six significant digits: the stream's default formatting
        EXPECT_TRUE(tarvoTest::near(s[j], 5.0 + 5.0 * b.m_qPoints[j], 0.0, 5e-6)) << j;
        EXPECT_TRUE(tarvoTest::near(s[5 + j], 15.0 + 5.0 * b.m_qPoints[j], 0.0, 5e-6)) << j;
    }
    // The quadrature points include both element ends, so the shared node at 10 m appears twice,
    // as s[4] and s[5]. These round values print without loss and can be compared exactly.
    EXPECT_EQ(s[0], 0.0);
    EXPECT_EQ(s[4], 10.0);
    EXPECT_EQ(s[5], 10.0);
    EXPECT_EQ(s[9], 20.0);
}
