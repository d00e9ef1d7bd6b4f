// Test helper for the Python input-file reader: prints, for every key given
// after the input file, the word the system's own lookup of a run's input
// reads for it (or
// "<absent>"), one per line; with the option -keys PREFIX it prints the
// object names of getKeys instead. The Python tests compare their lookups
// with these lines.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "io/reader.h"

int main(int argc, const char** argv) {
    if (argc < 2) {
        std::cout << "usage: tarvo_keylookup FILE [KEY ...] | FILE -keys PREFIX" << std::endl;
        return 1;
    }
    if (argc == 4 && std::string(argv[2]) == "-keys") {
        reader in; // no set-up: only its input stream is used
        in.input().open(argv[1], std::ios::in | std::ios::binary);
        for (const std::string& name : in.getKeys(argv[3]))
            std::cout << name << std::endl;
        return 0;
    }
    std::ifstream file(argv[1], std::ios::in | std::ios::binary);
    tarvoIO::rejectNonNumbers(file, true); // the rules of a run's input
    for (int i = 2; i < argc; ++i) {
        std::string word;
        if (reader::read(file, argv[i], word))
            std::cout << word << std::endl;
        else
            std::cout << "<absent>" << std::endl;
    }
    return 0;
}
