/*
 * Turns raw bytes into an input file or a results directory under workDir and drives the reader,
 * the time scheme and the mooring system over them. The values that come back are dropped; what
 * matters is how the calls end. The restart target has two steps in a fixed order: restartInPlace
 * writes the files and keeps a copy of them in a static map, and restartCheck compares the
 * directory with that copy after a fatal error. The input files have fixed names, so each call
 * overwrites those of the call before.
 */
#include "fuzzTargets.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "io/globals.h"
#include "io/reader.h"
#include "io/tarvoIO.h"
#include "system/mooringSystem.h"
#include "time/AB3.h"
#include "time/timeStepScheme.h"
#include "time/timeStepSchemeFactory.h"

namespace tarvoFuzz {

namespace {

// Keys to look up: the first word of every line (as the lookup would see a key
// there), its first component, and a few fixed keys and aliases.
std::vector<std::string> keysOf(const std::string& text) {
    std::set<std::string> keys{"time.end", "cable1.length", "bc1.vertex", "x", "x.y", "a.b.c"};
    std::istringstream lines(text);
    // The limit is tested once per line and a line can add two keys, so at most 25 come back. It
    // bounds the run time, because each key costs a whole round of lookups.
    for (std::string line; std::getline(lines, line) && keys.size() < 24;) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        // A line "cable1.length=5;" gives the key "cable1.length" here and its first component
        // "cable1" below. Without an equals sign the whole word is kept.
        word = word.substr(0, word.find('='));
        if (word.empty() || word.size() > 64) continue;
        keys.insert(word);
        keys.insert(word.substr(0, word.find('.')));
    }
    return std::vector<std::string>(keys.begin(), keys.end());
}

// Reads one key as six types in turn from the same stream, so a value written as a vector is also
// read as a single int.
void typedReads(std::istream& in, const std::string& key) {
    int i = 0;
    double d = 0.0;
    std::string s;
    std::vector<int> vi;
    std::vector<double> vd;
    std::vector<std::string> vs;
    tarvoIO::read(in, key, i);
    tarvoIO::read(in, key, d);
    tarvoIO::read(in, key, s);
    tarvoIO::read(in, key, vi);
    tarvoIO::read(in, key, vd);
    tarvoIO::read(in, key, vs);
}

} // namespace

// Works on a string stream first and through the reader second. A fatal error leaves the function
// at once, so the calls after the failing one do not run for that input.
void inputLanguage(const uint8_t* data, std::size_t size, const std::string& workDir) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Lenient stream: every lookup and typed read; non-numbers read as 0.
    std::istringstream in(text);
    for (const std::string& key : keysOf(text)) {
        tarvoIO::findKey(in, key);
        tarvoIO::alternativeKey(in, key);
        tarvoIO::splitKey(key);
        typedReads(in, key);
    }
    // Each cleaning call gets its own copy, which leaves text with the raw bytes for the calls
    // below.
    std::string cleaned = text;
    tarvoIO::stripFromUnwanted(cleaned);
    std::string stripped = text;
    tarvoIO::strip(stripped);
    std::istringstream block(text);
    tarvoIO::extractBlock(block);
    double values[8] = {};
    reader::string2Vector(text, 8, values, true);

    // The run's reader: strict numbers, getKeys (object names), mustRead.
    const std::string path = workDir + "/input.m";
    {
        // The block closes the file, and so flushes it, before the reader opens the same path.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
    }
    reader r;
    r.input().open(path, std::ios::in | std::ios::binary);
    for (const char* prefix : {"cableObject", "cable", "bc", "rigidBody", "rb", "cableType"})
        for (const std::string& name : r.getKeys(prefix))
            typedReads(r.input(), name + ".length");
    for (const std::string& key : keysOf(text))
        typedReads(r.input(), key);
    r.warnUnreadKeys();
    r.mustRead<double>("time.end", "endTime");
}

void driverSetup(const uint8_t* data, std::size_t size, const std::string& workDir) {
    const std::string path = workDir + "/case.m";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::string results = workDir + "/results";
    const char* argv[] = {"tarvo", "-f", path.c_str(), "-o", results.c_str()};
    // The reader gets a command line, as in a normal start. argv only points into path and
    // results, so both strings must outlive it.
    reader input(5, argv);
    std::unique_ptr<timeStepScheme> scheme = timeStepSchemeFactory::create(input);
    {
        mooringSystem system(0);
        system.initialise(input);
        // The start time comes from the scheme, which therefore has to be created before the start
        // state is set.
        system.setStartState(input, scheme->m_startTime);
        system.print(system.m_startTime);
        input.warnUnreadKeys();
    }
}

// The order is part of the archive format: with 12 names, a first byte of 13 picks entry 13 % 12 =
// 1, "time.dat". Adding, removing or moving a name changes what stored inputs unpack to.
const char* const restartFiles[] = {"setup.txt",
                                    "time.dat",
                                    "cable1.dat",
                                    "cable1_mesh.dat",
                                    "cable1_position.dat",
                                    "cable1_velocity.dat",
                                    "cable1_tangent.dat",
                                    "cable1_tension.dat",
                                    "cable1_strain.dat",
                                    "cable1_strainRate.dat",
                                    "rb1.dat",
                                    "AB3history.dat"};
const std::size_t restartFileCount = sizeof(restartFiles) / sizeof(restartFiles[0]);

namespace {

// Every file of a directory with its content.
std::map<std::string, std::string> filesOf(const std::string& directory) {
    // Stays empty if the directory cannot be opened. An entry that cannot be read is still listed,
    // with empty content, so a comparison of two maps also notices added and removed names.
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(directory.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::ifstream in(directory + "/" + name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            files[name] = text.str();
        }
        closedir(d);
    }
    return files;
}

// The copy lives in a static map because it must outlast restartInPlace, which a fatal error
// leaves by an exception.
std::map<std::string, std::string>& unpacked() {
    static std::map<std::string, std::string> files;
    return files;
}

} // namespace

void restartInPlace(const uint8_t* data, std::size_t size, const std::string& workDir) {
    const std::string directory = workDir + "/restart";
    // The result is ignored, as the directory already exists from the second input on.
    mkdir(directory.c_str(), 0755);
    // Files left by the previous input would otherwise mix with this archive and make the outcome
    // depend on the order of the inputs.
    for (const auto& file : filesOf(directory))
        std::remove((directory + "/" + file.first).c_str());
    std::map<std::string, std::string> files;
    const bool withStartTime = size > 0 && (data[0] & 1) != 0;
    // An entry needs its five header bytes; a shorter rest is ignored.
    for (std::size_t at = size > 0 ? 1 : 0; at + 5 <= size;) {
        const char* name = restartFiles[data[at] % restartFileCount];
        std::size_t length = std::size_t(data[at + 1]) | std::size_t(data[at + 2]) << 8 |
                             std::size_t(data[at + 3]) << 16 | std::size_t(data[at + 4]) << 24;
        at += 5;
        // The stated length is cut to the bytes left. With size 10 and an entry at 1 that claims
        // 255 bytes, the data starts at 6, 4 bytes are taken and the loop ends at 10.
        length = std::min(length, size - at);
        // Entries that pick the same name are joined in archive order.
        files[name].append(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    for (const auto& file : files) {
        std::ofstream out(directory + "/" + file.first, std::ios::binary | std::ios::trunc);
        out << file.second;
    }
    // Must come before the reader is created, so that the copy holds the state before the restart
    // touches the directory.
    unpacked() = filesOf(directory);

    std::vector<const char*> argv{"tarvo", "-o", directory.c_str(), "-startState"};
    if (withStartTime)
        for (const char* o : {"-startTime", "0.1"})
            argv.push_back(o);
    reader input(int(argv.size()), argv.data());
    std::unique_ptr<timeStepScheme> scheme = timeStepSchemeFactory::create(input);
    {
        mooringSystem system(0);
        system.initialise(input);
        system.setStartState(input, scheme->m_startTime);
        // Only an AB3 scheme has a history to load; other schemes skip this step.
        if (AB3* ab = dynamic_cast<AB3*>(scheme.get()))
            ab->loadHistory(system, system.m_startTime, directory + "/" + AB3::historyFile);
        input.warnUnreadKeys();
    }
}

void restartCheck(const std::string& workDir) {
    if (filesOf(workDir + "/restart") == unpacked()) return;
    std::cerr << "A refused restart changed the results directory." << std::endl;
    // libFuzzer reports the abort as a crash and keeps the input that led to it.
    std::abort();
}

} // namespace tarvoFuzz
