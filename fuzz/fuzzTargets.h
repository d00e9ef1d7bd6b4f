#pragma once
// The two fuzz targets as plain functions, so that the libFuzzer entry points
// (fuzzInputLanguage.cpp, fuzzDriverSetup.cpp) and the regression test that
// replays the inputs kept in tests/fuzz/corpus-regressions share them.
//
// Both may end the process through the system's fatal errors (std::exit); the
// libFuzzer builds turn that exit into a return to the entry point.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvoFuzz {

/// The input language on data taken as an input file: key lookups (direct and
/// through aliases), blocks, cleaning, splitting, the typed reads of every type
/// (lenient and strict), mustRead and getKeys. workDir: a writable directory.
void inputLanguage(const uint8_t* data, std::size_t size, const std::string& workDir);

/// The driver's set-up on data taken as an input file: reader with its results
/// directory, time scheme, mooring system assembly and start state (initial
/// shapes, result files opened, first record), as the stand-alone driver does
/// before its time loop. workDir: a writable directory.
void driverSetup(const uint8_t* data, std::size_t size, const std::string& workDir);

} // namespace tarvoFuzz
