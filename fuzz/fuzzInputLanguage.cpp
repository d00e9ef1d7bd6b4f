// libFuzzer target: the input language (lookups, blocks, cleaning, typed reads,
// getKeys) on arbitrary input text.
#include "fuzzEntry.h"
#include "fuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarvoFuzz::runGuarded(
        [&] { tarvoFuzz::inputLanguage(data, size, tarvoFuzz::workDirectory()); });
    return 0;
}
