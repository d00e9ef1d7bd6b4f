// Instances and process-wide state: two coupled instances of different schemes
// (equal and different stage counts) and different record formats, advanced alternately in
// one process, write exactly the result files that each writes when run alone.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "api/couplingFixture.h"
#include "testUtils.h"

namespace {

using couplingTest::deck;
using couplingTest::fairlead;
using couplingTest::instance;

const std::vector<double> rest = {40.0, 0.0, -10.0};

std::string deckOf(const char* scheme, const char* format) {
    return deck({{"SCHEME", scheme}, {"FORMAT", format}, {"PRINT", "0.01"}, {"NEL", "3"}});
}

// Every result file of a results directory (not setup.txt, which names the directory).
std::set<std::string> resultFiles(const std::string& directory) {
    std::set<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        for (dirent* e = readdir(d); e; e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != "setup.txt") names.insert(name);
        }
        closedir(d);
    }
    return names;
}

void expectSameFiles(const instance& alone, const instance& together) {
    const std::set<std::string> names = resultFiles(alone.results(""));
    EXPECT_GE(names.size(), 10u); // time, coupling history, state, mesh, six point fields
    EXPECT_EQ(names, resultFiles(together.results("")));
    for (const std::string& name : names)
        EXPECT_EQ(tarvoTest::readFile(alone.results(name)),
                  tarvoTest::readFile(together.results(name)))
            << name;
}

TEST(instances, alternatingCoupledRunsWriteTheFilesOfSeparateRuns) {
    // AB3 and RK45 keep three stage blocks, RK3 two: the pairs cover equal counts,
    // the smaller count built first and the larger built first.
    const char* pairs[][2] = {{"AB3", "RK45"}, {"RK3", "AB3"}, {"AB3", "RK3"}};
    const int steps = 8;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair[0]) + " with " + pair[1]);
        instance aloneA(deckOf(pair[0], "ascii"), rest);
        for (int k = 1; k <= steps; ++k)
            aloneA.step(fairlead(0.01 * k), 0.01 * k);
        aloneA.close();
        instance aloneB(deckOf(pair[1], "binary"), rest);
        for (int k = 1; k <= steps; ++k)
            aloneB.step(fairlead(0.01 * k), 0.01 * k);
        aloneB.close();

        instance a(deckOf(pair[0], "ascii"), rest), b(deckOf(pair[1], "binary"), rest);
        for (int k = 1; k <= steps; ++k) {
            const double t = 0.01 * k;
            a.step(fairlead(t), t);
            b.step(fairlead(t), t);
        }
        a.close();
        b.close();
        expectSameFiles(aloneA, a);
        expectSameFiles(aloneB, b);
    }
}

} // namespace
