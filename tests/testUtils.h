#pragma once
// Helpers shared by the test executables: temporary directories, capture of
// the console, death tests on messages written to std::cout, and a close
// comparison with absolute and relative tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "io/globals.h"
#include "io/reader.h"

#include "io/tarvoError.h"

namespace tarvoTest {

// Settings and stage count that the running test gives the readers its
// fixtures create: a test calls setSettings (or setStages) first, and every
// fixture passes its reader through useSettings before it builds objects from
// it. What one test set never reaches the readers of another test, whatever
// the order in which they run.
struct pending {
    std::string test;
    globals settings;
    std::string stagesTest;
    int stages = 1;
};
inline pending& pendingSettings() {
    static pending p;
    return p;
}
inline std::string currentTest() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}
inline void setSettings(int d, std::vector<double> g, double rhoWater, double rhoAir,
                        double waterLevel) {
    pendingSettings().settings = globals(d, std::move(g), rhoWater, rhoAir, waterLevel);
    pendingSettings().test = currentTest();
}
inline void setStages(int n) {
    pendingSettings().stages = n;
    pendingSettings().stagesTest = currentTest();
}
inline reader& useSettings(reader& r) {
    const pending& p = pendingSettings();
    const std::string test = currentTest();
    if (p.test == test) r.settings() = p.settings;
    if (p.stagesTest == test) r.stageCount() = p.stages;
    return r;
}

/// A fresh directory under the system temporary directory, removed with the object.
class tempDir {
public:
    tempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tarvoTest.XXXXXX";
        char* made = mkdtemp(tmpl.data());
        if (made) m_path = made;
    }
    ~tempDir() {
        if (!m_path.empty() && !std::getenv("TARVO_KEEP_TEST_DIRS"))
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    tempDir(const tempDir&) = delete;
    tempDir& operator=(const tempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    /// Writes text into a file of this directory and returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream out(file(name), std::ios::binary);
        out << text;
        return file(name);
    }

private:
    std::string m_path;
};

/// Reads a whole file; empty when it cannot be opened.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Captures everything written to std::cout while alive.
class coutCapture {
public:
    coutCapture() : m_old(std::cout.rdbuf(m_buffer.rdbuf())) {}
    ~coutCapture() { std::cout.rdbuf(m_old); }
    std::string str() const { return m_buffer.str(); }

private:
    std::stringstream m_buffer;
    std::streambuf* m_old;
};

/// |a - b| <= abs + rel * max(|a|, |b|)
inline ::testing::AssertionResult near(double a, double b, double abs, double rel = 0.0) {
    double tol = abs + rel * std::fmax(std::fabs(a), std::fabs(b));
    if (std::fabs(a - b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << a << " and " << b << " differ by " << std::fabs(a - b) << " > " << tol;
}

/// A regular expression that matches text literally (for the death tests).
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string(".[]{}()*+?^$|\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

} // namespace tarvoTest

/// Death test on a message written to std::cout: the child points std::cout at
/// std::cerr so that the regular expression is matched against it. A fatal
/// error (tarvoError) ends the child with the status it carries, as the
/// driver does.
#define TARVO_EXPECT_EXIT(statement, code, regex)                                                  \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
            std::cout.rdbuf(std::cerr.rdbuf());                                                    \
            try {                                                                                  \
                statement;                                                                         \
            } catch (const tarvoError& error) {                                                    \
                std::cout << std::flush;                                                           \
                std::exit(error.status());                                                         \
            }                                                                                      \
        },                                                                                         \
        ::testing::ExitedWithCode(code), regex)

#define TARVO_EXPECT_FATAL(statement, regex) TARVO_EXPECT_EXIT(statement, 1, regex)
