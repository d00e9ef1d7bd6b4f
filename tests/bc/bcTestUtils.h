#pragma once
// Input fixture shared by the boundary condition tests.

#include <memory>
#include <string>

#include "io/reader.h"
#include "testUtils.h"

namespace bcTest {

/// A reader whose open input is the given text.
struct inputFile {
    tarvoTest::tempDir dir;
    reader r;
    explicit inputFile(const std::string& text) {
        r.input().open(dir.write("input.m", text));
        tarvoTest::useSettings(r);
    }
};

/// Condition of class T named bc1, built from the given keys.
template <class T> std::unique_ptr<T> make(const std::string& keys) {
    inputFile in(keys);
    return std::make_unique<T>(in.r, "bc1");
}

} // namespace bcTest
