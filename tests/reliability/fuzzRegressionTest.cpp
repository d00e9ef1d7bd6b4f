// Replays the inputs kept in tests/fuzz/corpus-regressions (each once crashed
// or hung a fuzz target) through both fuzz targets: each must end by a normal
// return or a clean fatal exit, never by a signal.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzzTargets.h"
#include "io/tarvoError.h"
#include "testUtils.h"

namespace {

// The files of a directory become the parameters of a test suite: the list is made before any test
// runs, and each file's bytes then go to both targets. Each target call runs in an EXPECT_EXIT
// child, so a crash ends that child and not the test program, and its wait status decides the
// result. Restart seeds take the same path, but in a loop inside one test.
std::vector<std::string> regressionInputs() {
    const std::string dir = std::string(TARVO_SOURCE_DIR) + "/tests/fuzz/corpus-regressions";
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        for (dirent* e = readdir(d); e; e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Exit status 0 (the input was fine) or 1 (a fatal input error).
bool endedCleanly(int status) {
    // WIFEXITED comes first because WEXITSTATUS means something only for a child that exited;
    // death by a signal gives false.
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

class fuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(fuzzRegression, bothTargetsEndCleanly) {
    const std::string text = tarvoTest::readFile(GetParam());
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    tarvoTest::tempDir dir;
    // Both ways out lead to std::exit, which skips the destructors of locals, so the child never
    // destroys dir, which the second target still uses.
    EXPECT_EXIT(
        {
            std::cout.rdbuf(nullptr);
            try {
                tarvoFuzz::inputLanguage(data, text.size(), dir.path());
            } catch (const tarvoError& error) {
                std::exit(error.status());
            }
            std::exit(0);
        },
        endedCleanly, "");
    EXPECT_EXIT(
        {
            std::cout.rdbuf(nullptr);
            try {
                tarvoFuzz::driverSetup(data, text.size(), dir.path());
            } catch (const tarvoError& error) {
                std::exit(error.status());
            }
            std::exit(0);
        },
        endedCleanly, "");
}

INSTANTIATE_TEST_SUITE_P(corpus, fuzzRegression, ::testing::ValuesIn(regressionInputs()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores: "x/a-1.m"
                             // becomes "a_1_m". Files differing only in punctuation would get the
                             // same name, which gtest rejects.
                             std::string name = info.param.substr(info.param.rfind('/') + 1);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The seeds of the restart target (results directories of short runs, restarted
// in place) end cleanly.
TEST(fuzzRegression, restartSeedsEndCleanly) {
    const std::string dir = std::string(TARVO_SOURCE_DIR) + "/fuzz/corpus/restart";
    std::vector<std::string> seeds;
    if (DIR* d = opendir(dir.c_str())) {
        for (dirent* e = readdir(d); e; e = readdir(d))
            if (e->d_name[0] != '.') seeds.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    // Without this, a directory that is empty or cannot be opened would pass with nothing checked.
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds) {
        const std::string bytes = tarvoTest::readFile(seed);
        tarvoTest::tempDir work;
        // Stricter than above: status 1 fails too, and so does a tarvoError that escapes.
        EXPECT_EXIT(
            {
                std::cout.rdbuf(nullptr);
                tarvoFuzz::restartInPlace(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size(), work.path());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << seed;
    }
}

// An empty corpus would leave the parameterized suite without tests, and so without failures.
TEST(fuzzRegression, corpusIsThere) {
    EXPECT_FALSE(regressionInputs().empty());
}

} // namespace
