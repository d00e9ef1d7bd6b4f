#pragma once
// Fixtures shared by the rigid body tests: a reader on a small input text and
// the process-wide settings of a 3D run in water of density 1000 under
// standard gravity.

#include <memory>
#include <string>
#include <vector>

#include "environment/environment.h"
#include "io/globals.h"
#include "io/reader.h"
#include "testUtils.h"

namespace bodyTest {

const double rho = 1000.0;
const double g = 9.81;

/// Settings of the test's readers, a 3D run: gravity (0, 0, -9.81), water 1000, air 1.2,
/// still water level 0.
inline void setGlobals(int d = 3) {
    tarvoTest::setSettings(d, std::vector<double>{0.0, 0.0, -g}, rho, 1.2, 0.0);
}

/// A reader whose open input is the given text, with its results directory in a
/// temporary directory.
struct inputFile {
    tarvoTest::tempDir dir;
    reader r;
    explicit inputFile(const std::string& text) {
        r.input().open(dir.write("input.m", text));
        r.outputname() = dir.path();
        r.sourcename() = dir.path();
        tarvoTest::useSettings(r);
    }
};

/// Body of class T named name, built from the given keys.
template <class T>
std::unique_ptr<T> make(const std::string& keys, const std::string& name = "rb1") {
    inputFile in(keys);
    return std::make_unique<T>(in.r, name);
}

/// Environment of still water without seabed (no wave or ground keys).
inline std::unique_ptr<environment> stillWater() {
    inputFile in("");
    return std::make_unique<environment>(in.r);
}

} // namespace bodyTest
