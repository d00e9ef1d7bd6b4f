// libFuzzer target: the driver's set-up (reader, scheme, system assembly, start
// state, first record) on mutated input files.
#include "fuzzEntry.h"
#include "fuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarvoFuzz::runGuarded([&] { tarvoFuzz::driverSetup(data, size, tarvoFuzz::workDirectory()); });
    return 0;
}
