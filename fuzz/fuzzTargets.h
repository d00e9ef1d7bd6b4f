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

/// A restart in place on a results directory unpacked from data (an archive of
/// entries: one byte that picks the file, four bytes of length, little-endian,
/// then its bytes; see restartFiles): the driver's restart set-up, from the
/// reader to the opened and read result files, with or without a start time
/// (bit 0 of the first byte). The directory is workDir + "/restart"; its files
/// as unpacked are kept for restartCheck.
void restartInPlace(const uint8_t* data, std::size_t size, const std::string& workDir);

/// After restartInPlace ended with a fatal error: aborts (a finding) unless every
/// file of the directory is as it was unpacked; a refused restart changes nothing.
void restartCheck(const std::string& workDir);

/// The files an archive entry of restartInPlace can name, by its first byte
/// (modulo their count).
extern const char* const restartFiles[];
extern const std::size_t restartFileCount;

} // namespace tarvoFuzz
