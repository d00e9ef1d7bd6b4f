// libFuzzer target: a restart in place on a results directory with mutated
// files. It must end cleanly, and a restart that is refused must leave every
// file as it was.
#include "fuzzEntry.h"
#include "fuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool done = false;
    tarvoFuzz::runGuarded([&] {
        tarvoFuzz::restartInPlace(data, size, tarvoFuzz::workDirectory());
        done = true;
    });
    if (!done) tarvoFuzz::restartCheck(tarvoFuzz::workDirectory());
    return 0;
}
