#pragma once
// An input file written into its own temporary directory and opened by a reader.

#include <string>

#include "io/reader.h"
#include "testUtils.h"

namespace tarvoTest {

struct inputFile {
    explicit inputFile(const std::string& text) {
        r.input().open(dir.write("input.m", text));
        useSettings(r);
    }
    tempDir dir;
    reader r;
};

} // namespace tarvoTest
