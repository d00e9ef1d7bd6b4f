#include "io/reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "io/printer.h"
#include "io/resultsDirectory.h"
#include "io/tarvoError.h"

namespace {

bool readWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) return false;
    std::ostringstream all;
    if (in.peek() != std::char_traits<char>::eof()) all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

// Input file name without its extension: everything from the last "." of the
// file name on is removed (a "." in a directory name is kept).
std::string withoutExtension(const std::string& file) {
    size_t slash = file.find_last_of('/');
    size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file;
    return file.substr(0, dot);
}

// Fatal end for an option that is the last argument and so has no value.
[[noreturn]] void missingValue(const std::string& what, const std::string& option) {
    std::cout << "FATAL ERROR: Expected " << what << " after " << option << ". No " << what
              << " found. \n\n * * * EXIT TARVO * * *" << std::endl;
    throw tarvoError("Expected " + what + " after " + option + ". No " + what + " found.");
}

// Warns about every argument that looks like an option but is none (such as
// "-time.cfl"): it would otherwise be dropped without a word. Values of the
// options are skipped; those of -addInput pairs may begin with "-".
void warnUnknownOptions(int argc, const char** argv) {
    const std::vector<std::string> withValue = {
        "-f", "-output", "-o", "-startTime", "-time.start", "-endTime", "-time.end", "-j"};
    // Every occurrence of an option with a value, by option; only one of them
    // counts (the first of the spelling that the set-up looks for first).
    const std::map<std::string, std::string> sameAs = {
        {"-output", "-o"}, {"-time.start", "-startTime"}, {"-time.end", "-endTime"}};
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> given;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        if (std::find(withValue.begin(), withValue.end(), a) != withValue.end()) {
            const auto alias = sameAs.find(a);
            const std::string value = i + 1 < argc && argv[i + 1] ? argv[i + 1] : "";
            given[alias == sameAs.end() ? a : alias->second].emplace_back(a, value);
            ++i;
        } else if (a == "-startState") {
            if (i + 1 < argc && argv[i + 1][0] != '-') ++i;
        } else if (a == "-addInput") {
            while (i + 2 < argc && argv[i + 1][0] != '-')
                i += 2;
        } else if (a.size() > 1 && a[0] == '-') {
            std::cout
                << "WARNING: " << a
                << " is not an option of tarvo and is ignored (options: -f, -o, -output, "
                   "-startState, -addInput, -startTime, -time.start, -endTime, -time.end, -j). "
                   "Give input keys with -addInput key value."
                << std::endl;
        }
    }
    const std::vector<std::string> searchedFirst = {"-output", "-startTime", "-endTime"};
    for (const auto& option : given) {
        const auto& uses = option.second;
        if (uses.size() < 2) continue;
        std::size_t counts = 0;
        for (std::size_t k = 0; k < uses.size(); ++k)
            if (std::find(searchedFirst.begin(), searchedFirst.end(), uses[k].first) !=
                searchedFirst.end()) {
                counts = k;
                break;
            }
        for (std::size_t k = 0; k < uses.size(); ++k)
            if (k != counts)
                std::cout << "WARNING: " << uses[k].first << " " << uses[k].second
                          << " is ignored: " << uses[counts].first << " " << uses[counts].second
                          << " counts (an option is taken once)." << std::endl;
    }
}

void refuseIrregularFile(const std::string& path, const std::string& what) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
    const char* kind = S_ISDIR(info.st_mode)                            ? "a directory"
                       : S_ISFIFO(info.st_mode)                         ? "a FIFO (named pipe)"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                       : S_ISSOCK(info.st_mode)                         ? "a socket"
                                                                        : "no regular file";
    printer::fatalError("The " + what + " " + path + " is " + kind +
                        ", not a regular file: give the path of a file.");
}

// The input file must exist, be readable and hold some text; each failure is
// named as it is.
void requireReadableInput(const std::string& inputFile) {
    std::ifstream in(inputFile, std::ios::in | std::ios::binary);
    const int openError = in.is_open() ? 0 : errno;
    if (in.is_open()) in.peek();
    if (in.good()) return;
    struct stat info;
    if (stat(inputFile.c_str(), &info) != 0) {
        std::cout << "Fatal error: Cannot find input file: " << inputFile << std::endl;
        throw tarvoError("Cannot find input file: " + inputFile);
    }
    if (openError != 0)
        printer::fatalError("Cannot read the input file " + inputFile + ": " +
                            std::strerror(openError) + ".");
    printer::fatalError("The input file " + inputFile +
                        " is empty: it holds no assignment (key = value;).");
}

// A statement that is no assignment ("print.dt 0.5;" without its "=") is
// skipped by every lookup, as a line of text is, and its key keeps its
// default: each one is named before anything is read.
void warnStatementsWithoutAssignment(const std::string& text, const std::string& file) {
    for (const tarvoIO::assignment& stray : tarvoIO::notAssignments(text))
        std::cout << "WARNING: Line " << stray.line << " of " << file << ", \"" << stray.value
                  << "\", is no assignment (key = value;): it has no effect. Is an \"=\" "
                     "missing? Text that is no input belongs in a comment (%)."
                  << std::endl;
}

const char* const additionsBanner = "% Additional commands for tarvo++ simulation %";
const char* const originalBanner = "% Original input file for tarvo++ simulation %";
const char* const oldInputLine = "% Input from old results directory \n";

// The settings that fix how the records of a run are laid out in its result
// files, as an effective input text gives them. A restart continues the files
// of the earlier run, so all of them must agree.
struct runLayout {
    bool binary = true;
    std::string format; // as given, for messages
    int dimension = 3;
    int qPointsAdded = 2;
    int printMode = 1; // 1: every field file; 0: state and mesh only; -1: channels only
    std::string printModeWord = "full"; // as given, for messages
    std::vector<std::string> cables;
    std::vector<std::string> bodies;
};

runLayout layoutOf(const std::string& text) {
    std::istringstream in(text);
    runLayout layout;
    layout.format = "binary (no format key)";
    std::string format;
    if (tarvoIO::read(in, "outputFormat", format) || tarvoIO::read(in, "print.format", format)) {
        layout.binary = !(format == "ascii" || format == "txt");
        layout.format = format;
    }
    tarvoIO::read(in, "dimensionNumber", layout.dimension);
    int q = 2;
    tarvoIO::read(in, "numSet.qPointsAdded", q);
    tarvoIO::read(in, "numLib.qPointsAdded", q);
    layout.qPointsAdded = q;
    // The words of print.mode as the run itself reads them: "full" or 1, another
    // number, "channels", "both" (an int read would take every word for 0).
    if (tarvoIO::read(in, "print.mode", layout.printModeWord)) {
        const std::string& word = layout.printModeWord;
        char* end = nullptr;
        const long number = std::strtol(word.c_str(), &end, 10);
        const bool integer = !word.empty() && end && *end == '\0';
        layout.printMode = integer ? (number == 1 ? 1 : 0) : word == "channels" ? -1 : 1;
    }
    layout.cables = reader::objectNames(in, "cableObject");
    if (layout.cables.empty()) layout.cables = reader::objectNames(in, "cable");
    layout.bodies = reader::objectNames(in, "rigidBody");
    if (layout.bodies.empty()) layout.bodies = reader::objectNames(in, "rb");
    return layout;
}

// The name of the result files of a cable (cableObject12 writes cable12*.dat).
std::string cableFileName(const std::string& key) {
    if (key.find("Object") != std::string::npos && key.size() >= 11)
        return key.substr(0, 5) + key.substr(11);
    return key;
}

std::string listed(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

bool isNumber(const char* text, double& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end && *end == '\0' && std::isfinite(value);
}

} // namespace

void reader::requireRegularFile(const std::string& path, const std::string& what) {
    refuseIrregularFile(path, what);
}

reader::reader()
    : binaryOutput(true), m_inputPath("tarvoInput.m"), m_outputName("tarvoResults"),
      m_sourceName(m_outputName), m_oldResults(false), m_inputFile(m_inputPath),
      m_globals(std::make_shared<globals>()), m_Nstages(1),
      m_startTimeOption(std::numeric_limits<double>::quiet_NaN()),
      m_endTimeOption(std::numeric_limits<double>::quiet_NaN()), m_optionList(false),
      m_setupPending(false) {
    tarvoIO::logLookups(m_input, &m_lookedUp);
    tarvoIO::rejectNonNumbers(m_input, true);
}

reader::reader(int argc, const char** argv) : reader() {
    setup(argc, argv);
}

reader::reader(const std::vector<std::string>& options) : reader() {
    setup(options);
}

reader::reader(const std::string& directory)
    : binaryOutput(true), m_inputPath(directory + "/setup.txt"), m_outputName(directory),
      m_sourceName(directory), m_oldResults(true), m_inputFile(m_inputPath),
      m_globals(std::make_shared<globals>()), m_Nstages(1),
      m_startTimeOption(std::numeric_limits<double>::quiet_NaN()),
      m_endTimeOption(std::numeric_limits<double>::quiet_NaN()), m_optionList(false),
      m_setupPending(false) {
    tarvoIO::logLookups(m_input, &m_lookedUp);
    tarvoIO::rejectNonNumbers(m_input, true);
    m_input.open(m_inputPath, std::ios::in | std::ios::binary);
    std::string format;
    if (read(m_input, "print.format", format) || read(m_input, "outputFormat", format))
        binaryOutput = !(format == "ascii" || format == "txt" || format == "0");
}

reader::~reader() {
    m_input.close();
}

bool reader::findFlag(const std::string& flag, int argc, const char** argv, int& index) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && flag == argv[i]) {
            index = i;
            return true;
        }
    }
    return false;
}

void reader::setup(std::vector<std::string> options) {
    std::vector<const char*> argv;
    argv.reserve(options.size() + 1);
    argv.push_back("tarvoAPI");
    for (const std::string& option : options) {
        std::cout << option << std::endl;
        argv.push_back(option.c_str());
    }
    m_optionList = true;
    setup(static_cast<int>(argv.size()), argv.data());
}

void reader::setup(int argc, const char** argv) {
    warnUnknownOptions(argc, argv);
    // Names: input file, restart source, results directory.
    int index = argc;
    const bool inputGiven = findFlag("-f", argc, argv, index);
    std::string inputFile = m_inputPath;
    if (inputGiven) {
        if (index + 1 >= argc) missingValue("input file name", "-f");
        inputFile = argv[index + 1];
    }
    m_inputFile = inputFile;

    index = argc;
    const bool restart = findFlag("-startState", argc, argv, index);
    const bool sourceNamed = restart && index + 1 < argc && argv[index + 1][0] != '-';
    if (sourceNamed) m_sourceName = argv[index + 1];

    index = argc;
    if (findFlag("-output", argc, argv, index) || findFlag("-o", argc, argv, index)) {
        // An empty name would put the results into the root directory.
        if (index + 1 >= argc || argv[index + 1][0] == '\0') missingValue("output name", "-output");
        m_outputName = argv[index + 1];
    } else {
        m_outputName = withoutExtension(inputFile);
    }
    if (!sourceNamed) m_sourceName = m_outputName;

    // Threads of the right-hand side; they win over the input key "threads".
    index = argc;
    if (findFlag("-j", argc, argv, index)) {
        if (index + 1 >= argc) missingValue("thread count", "-j");
        const std::string value = argv[index + 1];
        std::size_t used = 0;
        long n = 0;
        try {
            n = std::stol(value, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != value.size() || n < 1 || n > 1024)
            printer::fatalError("-j " + value +
                                ": the thread count must be a whole number from 1 to 1024.");
        m_commandLineThreads = int(n);
    }

    readTimeOptions(argc, argv);
    // A missing input file ends the run before a results directory is made for
    // it (without -o it would be named after the file, which then reads as a
    // directory).
    if (inputGiven || !restart) {
        refuseIrregularFile(inputFile, "input file");
        requireReadableInput(inputFile);
    }
    // Results directory (an existing one is fine), held for this run alone; a
    // source that is the results directory under another name becomes its name.
    prepareResultsDirectory(sourceNamed);
    // Everything else is checked before anything in the results directory changes.
    m_oldResults = false;
    if (restart) checkRestartSource();
    if (inputGiven || !m_oldResults) refuseIrregularFile(inputFile, "input file");
    m_inputPath = m_outputName + "/setup.txt";

    // The earlier input is read before anything is written: the source may be
    // the results directory itself.
    std::string oldText;
    if (m_oldResults && !readWholeFile(m_sourceName + "/setup.txt", oldText)) {
        std::cout << "FATAL ERROR: Cannot read previous input file " << m_sourceName
                  << "/setup.txt." << std::endl;
        throw tarvoError("Cannot read previous input file " + m_sourceName + "/setup.txt.");
    }
    // A results directory that holds another run: its setup.txt names the result
    // files that a new run there removes before it writes its own.
    // (A source that is the results directory under another name is never cleared.)
    const bool inPlace = m_oldResults && m_outputName == m_sourceName;
    std::string earlierText;
    m_earlierFiles.clear();
    struct stat info, source;
    const bool sourceHere = m_oldResults && stat(m_sourceName.c_str(), &source) == 0 &&
                            stat(m_outputName.c_str(), &info) == 0 &&
                            source.st_dev == info.st_dev && source.st_ino == info.st_ino;
    if (!inPlace && !sourceHere && stat(m_inputPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        readWholeFile(m_inputPath, earlierText))
        m_earlierFiles = resultFilesOf(earlierText);

    std::ostringstream text;
    if (inputGiven || !m_oldResults) {
        copyInput(inputFile, text, argc, argv);
    } else {
        // A restart that names no input file keeps the earlier input; the
        // command-line additions go in front of it.
        std::ostringstream additions;
        copyInput("", additions, argc, argv);
        if (additions.str().find(";\n") != std::string::npos) text << additions.str();
    }
    if (m_oldResults) {
        text << oldInputLine << oldText;
        checkRestartLayout(text.str(), oldText);
    }

    // Where an earlier run has its files, setup.txt is written only when the
    // result files are opened (commitSetup); the lookups read a copy until then.
    m_setupPending = inPlace || !m_earlierFiles.empty();
    if (m_setupPending) {
        m_setupText = text.str();
        openPendingInput(m_setupText);
    } else {
        writeSetupFile(text.str());
        m_input.close();
        m_input.clear();
        m_input.open(m_inputPath, std::ios::in | std::ios::binary);
    }
    tarvoIO::rejectNonNumbers(m_input, true); // a new text: its statements are parsed anew

    std::string format;
    if (read(m_input, "outputFormat", format) || read(m_input, "print.format", format))
        binaryOutput = !(format == "ascii" || format == "txt");
}

void reader::prepareResultsDirectory(bool sourceNamed) {
    resultsDirectory::create(m_outputName);
    m_lock.acquire(m_outputName);
    // Another spelling of the results directory ("./r", "r/", a link to it) is a
    // restart in place, not a copy: a copy would first empty the files it reads.
    if (sourceNamed && resultsDirectory::sameDirectory(m_sourceName, m_outputName))
        m_sourceName = m_outputName;
}

void reader::readTimeOptions(int argc, const char** argv) {
    const char* const spellings[2][2] = {{"startTime", "time.start"}, {"endTime", "time.end"}};
    double* const values[2] = {&m_startTimeOption, &m_endTimeOption};
    for (int k = 0; k < 2; ++k) {
        *values[k] = std::numeric_limits<double>::quiet_NaN();
        for (const char* key : spellings[k]) {
            const std::string option = std::string("-") + key;
            int at = argc;
            if (!findFlag(option, argc, argv, at)) continue;
            if (at + 1 >= argc) missingValue("time", option);
            double value = 0.0;
            if (!isNumber(argv[at + 1], value))
                printer::fatalError("The option " + option + " takes a time in seconds; \"" +
                                    argv[at + 1] + "\" is not a finite number.");
            *values[k] = value;
            break;
        }
    }
    // "-addInput time.start t" asks for that start as well.
    int at = argc;
    if (std::isfinite(m_startTimeOption) || !findFlag("-addInput", argc, argv, at)) return;
    for (int k = at + 1; k + 1 < argc && argv[k][0] != '-'; k += 2) {
        double value = 0.0;
        if (std::string(argv[k]) == "time.start" && isNumber(argv[k + 1], value)) {
            m_startTimeOption = value;
            return;
        }
    }
}

void reader::checkRestartSource() {
    const std::string path = m_sourceName + "/setup.txt";
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        refuseIrregularFile(path, "input file of the earlier run");
        m_oldResults = true;
        return;
    }
    // A coupled run reboots when it finds results and starts anew otherwise.
    if (m_optionList) {
        std::cout << "WARNING: No previous results available. Cannot find source file: "
                  << m_sourceName
                  << "/setup.txt. \n Starting a new tarvo simulation with results output to: "
                  << m_outputName << "/setup.txt." << std::endl;
        return;
    }
    printer::fatalError("Cannot restart from " + m_sourceName + ": " + path +
                        " does not exist, so it holds no results of an earlier run to continue. "
                        "Nothing was changed. Leave out -startState to start a new run.");
}

void reader::checkRestartLayout(const std::string& newText, const std::string& oldText) const {
    const runLayout was = layoutOf(oldText);
    const runLayout now = layoutOf(newText);
    std::ostringstream differs;
    if (was.binary != now.binary)
        differs << "print.format: the earlier run wrote " << (was.binary ? "binary" : "text")
                << " records (" << was.format << "), this input asks for "
                << (now.binary ? "binary" : "text") << " ones (" << now.format << ")";
    else if (was.dimension != now.dimension)
        differs << "dimensionNumber: the earlier run has " << was.dimension << ", this input "
                << now.dimension;
    else if (was.qPointsAdded != now.qPointsAdded)
        differs << "numLib.qPointsAdded: the earlier run has " << was.qPointsAdded
                << ", this input " << now.qPointsAdded;
    else if (was.printMode >= 0 && now.printMode >= 0 &&
             (was.printMode == 1) != (now.printMode == 1))
        differs << "print.mode: the earlier run has " << was.printModeWord << ", this input "
                << now.printModeWord;
    else if (was.cables != now.cables)
        differs << "the cables: the earlier run has " << listed(was.cables) << ", this input "
                << listed(now.cables);
    else if (was.bodies != now.bodies)
        differs << "the bodies: the earlier run has " << listed(was.bodies) << ", this input "
                << listed(now.bodies);
    if (differs.str().empty()) return;
    printer::fatalError("Cannot restart from " + m_sourceName +
                        ": the input differs from the "
                        "earlier run in " +
                        differs.str() +
                        ". A restart continues the result "
                        "files of the earlier run and needs its layout; nothing was changed. "
                        "Start a new run into another results directory to change it.");
}

void reader::writeSetupFile(const std::string& text) {
    // The effective input is written next to its final place and moved there
    // in one step, so that a failed write never destroys an earlier setup.txt.
    const std::string temporary = m_outputName + "/" + resultsDirectory::temporaryName("setup.txt");
    std::ofstream out;
    resultsDirectory::open(out, temporary, std::ios::out | std::ios::trunc | std::ios::binary);
    const bool opened = out.is_open();
    if (opened) {
        out << text;
        out.close();
    }
    if (!opened || out.fail() || std::rename(temporary.c_str(), m_inputPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::cout << "FATAL ERROR: Cannot write the input file " << m_inputPath
                  << " into the results directory " << m_outputName << "." << std::endl;
        throw tarvoError("Cannot write the input file " + m_inputPath +
                         " into the results directory " + m_outputName + ".");
    }
}

void reader::openPendingInput(const std::string& text) {
    // A copy that no other run can see: it is unlinked once open, so that it
    // vanishes with the process however the run ends.
    std::string name = m_outputName + "/.setup-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = mkstemp(path.data());
    bool ok = fd >= 0;
    if (ok) {
        std::size_t done = 0;
        while (ok && done < text.size()) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            ok = n > 0;
            if (ok) done += std::size_t(n);
        }
        ok = close(fd) == 0 && ok;
        m_input.close();
        m_input.clear();
        if (ok) m_input.open(path.data(), std::ios::in | std::ios::binary);
        ok = ok && m_input.is_open();
        unlink(path.data());
    }
    if (!ok) {
        std::cout << "FATAL ERROR: Cannot write the input file " << m_inputPath
                  << " into the results directory " << m_outputName << "." << std::endl;
        throw tarvoError("Cannot write the input file " + m_inputPath +
                         " into the results directory " + m_outputName + ".");
    }
}

void reader::commitSetup() {
    if (!m_setupPending) return;
    m_setupPending = false;
    std::vector<std::string> removed;
    for (const std::string& name : m_earlierFiles) {
        const std::string path = m_outputName + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) continue;
        if (std::remove(path.c_str()) == 0) removed.push_back(name);
    }
    if (!removed.empty())
        std::cout << "Removed the " << removed.size() << " result files of the earlier run in "
                  << m_outputName << " (as its setup.txt lists them): " << listed(removed) << "."
                  << std::endl;
    m_earlierFiles.clear();
    writeSetupFile(m_setupText);
    m_setupText.clear();
}

std::vector<std::string> reader::resultFilesOf(const std::string& text) {
    const runLayout layout = layoutOf(text);
    std::vector<std::string> files{"time.dat",       "APIvalues.dat", "APIoutput.dat",
                                   "AB3history.dat", "channels.csv",  "summary.csv"};
    for (const std::string& key : layout.cables) {
        const std::string n = cableFileName(key);
        files.push_back(n + ".dat");
        files.push_back(n + "_mesh.dat");
        if (layout.printMode != 1) continue;
        for (const char* suffix :
             {"_position", "_velocity", "_tangent", "_tension", "_strain", "_strainRate", "_sPlot"})
            files.push_back(n + suffix + ".dat");
    }
    for (const std::string& body : layout.bodies)
        files.push_back(body + ".dat");
    return files;
}

bool reader::copyInput(const std::string& inputFile, std::ostream& out, int argc,
                       const char** argv) {
    // An empty name writes the command-line additions alone (a restart that
    // keeps the earlier input).
    std::ostringstream text;
    if (!inputFile.empty()) {
        requireReadableInput(inputFile);
        std::ifstream in(inputFile, std::ios::in | std::ios::binary);
        // A byte-order mark that some editors put in front of UTF-8 text would
        // become part of the first key, which then matches nothing.
        if (in.peek() == 0xEF) {
            char mark[3] = {};
            in.read(mark, 3);
            if (!(in.gcount() == 3 && mark[1] == char(0xBB) && mark[2] == char(0xBF))) {
                in.clear();
                in.seekg(0, std::ios::beg);
            }
        }
        text << in.rdbuf();
        in.close();
        warnStatementsWithoutAssignment(text.str(), inputFile);
    }

    if (argc > 1) {
        out << additionsBanner << "\n";
        int i = argc;
        if (findFlag("-addInput", argc, argv, i)) {
            int k = i + 1;
            for (; k + 1 < argc && argv[k][0] != '-'; k += 2)
                out << argv[k] << " = " << argv[k + 1] << ";\n";
            // A key as the last argument has no value and is not taken: say so.
            if (k + 1 == argc && argv[k][0] != '-')
                std::cout << "WARNING: -addInput " << argv[k]
                          << ": the key has no value and is not taken. Give pairs of key and "
                             "value: -addInput key value ..."
                          << std::endl;
        }
        // The time options set the time window of the run. They are written as
        // time.start and time.end whichever spelling was used: startTime and
        // endTime are also the default start and end of every condition, and
        // a restart must continue the conditions of the run it continues.
        const char* const timeOptions[2][3] = {{"startTime", "time.start", "time.start"},
                                               {"endTime", "time.end", "time.end"}};
        for (const auto& spellings : timeOptions) {
            for (int s = 0; s < 2; ++s) {
                int k = argc;
                if (!findFlag(std::string("-") + spellings[s], argc, argv, k)) continue;
                if (k + 1 >= argc) missingValue("time", std::string("-") + spellings[s]);
                out << spellings[2] << " = " << argv[k + 1] << ";\n";
                break;
            }
        }
        out << originalBanner << "\n";
    }
    out << text.str();
    return true;
}

std::vector<std::string> reader::getKeys(const std::string& prefix) {
    if (!m_input.good()) {
        m_input.clear();
        m_input.seekg(0, std::ios::beg);
        m_input.clear();
        return {};
    }
    std::vector<std::string> names = objectNames(m_input, prefix);
    m_lookedUp.insert(names.begin(), names.end());
    return names;
}

std::vector<std::string> reader::objectNames(std::istream& in, const std::string& prefix) {
    std::vector<std::string> names;
    in.clear();
    in.seekg(0, std::ios::beg);
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        size_t end = line.find('=', prefix.size());
        std::istringstream rest(line.substr(
            prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size()));
        std::string word;
        rest >> word;
        if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) continue;
        std::string name = prefix + word.substr(0, word.find('.'));
        // Names become file names in the results directory: a separator or any
        // other character could place a file elsewhere or garble its name.
        const size_t bad = name.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
        if (bad != std::string::npos)
            printer::fatalError("The object name " + name + " in the input line \"" + line +
                                "\" holds the character '" + name[bad] +
                                "': object names may hold only letters, digits, \"_\" and "
                                "\"-\", as they name the result files.");
        if (seen.insert(name).second) names.push_back(name);
    }
    in.clear();
    in.seekg(0, std::ios::beg);
    return names;
}

void reader::warnUnreadKeys(const std::vector<std::string>& readElsewhere) {
    m_input.clear();
    m_input.seekg(0, std::ios::beg);
    std::vector<std::string> lines;
    for (std::string line; std::getline(m_input, line);)
        lines.push_back(line);
    m_input.clear();
    m_input.seekg(0, std::ios::beg);

    // setup.txt: [additions banner, additions, original-input banner,] the
    // input file, [old-input line, the earlier run's input]. Lines are named
    // as the user wrote them: in the input file or on the command line.
    const std::string additions = additionsBanner;
    const std::string original = originalBanner;
    const std::string oldInput = "% Input from old results directory";
    size_t firstOfFile = 0;
    if (!lines.empty() && lines[0].compare(0, additions.size(), additions) == 0) {
        firstOfFile = lines.size();
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].compare(0, original.size(), original) == 0) {
                firstOfFile = i + 1;
                break;
            }
    }

    warnRepeatedKeys(lines, firstOfFile, oldInput);

    size_t endOfInput = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, oldInput.size(), oldInput) == 0) {
            endOfInput = i;
            break;
        }
    std::set<std::string> warned;
    // Every assignment as the lookup sees it, statements after ";" included.
    for (const tarvoIO::assignment& a : tarvoIO::assignments(m_input)) {
        const size_t i = size_t(a.line - 1);
        if (i >= endOfInput) break;
        const std::string& key = a.key;
        if (m_lookedUp.count(key) || !warned.insert(key).second) continue;
        if (std::any_of(m_ignoredPrefixes.begin(), m_ignoredPrefixes.end(),
                        [&key](const std::string& p) { return key.compare(0, p.size(), p) == 0; }))
            continue;
        if (std::find(readElsewhere.begin(), readElsewhere.end(), key) != readElsewhere.end())
            continue;
        std::cout << "WARNING: The input key " << key;
        if (i < firstOfFile)
            std::cout << " given on the command line";
        else
            std::cout << " on line " << i - firstOfFile + 1 << " of " << m_inputFile;
        std::cout << " is not read by tarvo: it has no effect. Is it misspelt?" << std::endl;
    }
}

void reader::warnRepeatedKeys(const std::vector<std::string>& lines, size_t firstOfFile,
                              const std::string& oldInput) {
    // Only the input file counts: command-line additions before it and an
    // earlier run's input after it override or fill in on purpose.
    size_t endOfFile = lines.size();
    for (size_t i = firstOfFile; i < lines.size(); ++i)
        if (lines[i].compare(0, oldInput.size(), oldInput) == 0) {
            endOfFile = i;
            break;
        }
    std::map<std::string, tarvoIO::assignment> first;
    std::set<std::string> warned;
    for (const tarvoIO::assignment& a : tarvoIO::assignments(m_input)) {
        const size_t index = size_t(a.line - 1);
        if (index < firstOfFile || index >= endOfFile) continue;
        const auto placed = first.emplace(a.key, a);
        if (placed.second || placed.first->second.value == a.value) continue;
        if (!warned.insert(a.key).second) continue;
        const tarvoIO::assignment& kept = placed.first->second;
        std::cout << "WARNING: The input key " << a.key << " is assigned again on line "
                  << index - firstOfFile + 1 << " of " << m_inputFile << " (" << a.value
                  << "), after line " << kept.line - firstOfFile << " (" << kept.value
                  << "): the first assignment counts, the later one has no effect." << std::endl;
    }
}

template <class T> T reader::mustRead(const std::string& key, const std::string& alternative) {
    T value{};
    if (read(m_input, key, value)) return value;
    if (!alternative.empty() && read(m_input, alternative, value)) return value;
    printer::fatalNotFound(key, "");
}

template double reader::mustRead<double>(const std::string&, const std::string&);

void reader::string2Vector(std::istream& text, int n, double* out, bool skipFirst) {
    double value = 0.0;
    if (skipFirst && !(text >> value)) return;
    for (int i = 0; i < n; ++i) {
        text >> std::ws;
        if (text.eof()) return;
        if (!(text >> value)) {
            out[i] = 0.0;
            return;
        }
        out[i] = value;
    }
}

void reader::string2Vector(const std::string& text, int n, double* out, bool skipFirst) {
    std::istringstream in(text);
    string2Vector(in, n, out, skipFirst);
}

void reader::readDoubles(std::istream& in, int n, double* out) {
    if (n <= 0) return;
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(double)) * n);
}

namespace {

const std::ios::openmode createMode =
    std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary;
const std::ios::openmode appendMode =
    std::ios::in | std::ios::out | std::ios::app | std::ios::binary;

// A result file that cannot be opened (no permission, a read-only file of an
// earlier run) stops the run before any record is written, naming the file:
// the stream would otherwise stay closed and only the first record would fail,
// after the other files had taken it.
void openForRecords(std::fstream& file, const std::string& path, std::ios::openmode mode) {
    errno = 0;
    resultsDirectory::open(file, path, mode);
    if (file.is_open()) return;
    const int error = errno;
    printer::fatalError("Cannot open the result file " + path + " for writing" +
                        (error ? std::string(": ") + std::strerror(error) : std::string()) +
                        ". No record was written; make it writable, or choose another results "
                        "directory.");
}

double firstNumber(const std::string& line) {
    std::istringstream in(line);
    double value = 0.0;
    if (!(in >> value)) value = 0.0;
    return value;
}

void toEnd(std::istream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::end);
}

} // namespace

int reader::findStartTimeLine(std::istream& in, const double& t, const double& tolerance) {
    in.clear();
    in.seekg(0, std::ios::beg);
    double best = 1e20;
    int result = 1;
    int count = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++count;
        double d = std::fabs(firstNumber(line) - t);
        if (d < best) {
            // Found: the stream stays just after the line.
            if (d < tolerance) return count;
            best = d;
            result = count;
        }
    }
    in.clear();
    in.seekg(0, std::ios::beg);
    std::cout << "WARNING: Time t=" << t
              << " was not found in file during extractValues. Values were extracted from best "
                 "matching time with error: "
              << best << std::endl;
    return result;
}

int reader::openTimeFile(std::fstream& file, char mode, const double& t) {
    const std::string path = m_outputName + "/time.dat";
    switch (mode) {
    case 't':
        openForRecords(file, path, createMode);
        file.precision(16);
        return -1;
    case 'c': {
        openForRecords(file, path, createMode);
        file.precision(16);
        std::ifstream source(m_sourceName + "/time.dat", std::ios::in | std::ios::binary);
        if (!source.is_open()) {
            std::cout << "WARNING: Cannot open " << m_sourceName
                      << "/time.dat. No earlier records are carried over." << std::endl;
            return 0;
        }
        int line = findStartTimeLine(source, t, 1e-10);
        source.clear();
        source.seekg(0, std::ios::beg);
        copyValues(source, file, line);
        return line;
    }
    case 'a': {
        int line = 0;
        {
            std::ifstream old(path, std::ios::in | std::ios::binary);
            if (old.is_open()) {
                line = findStartTimeLine(old, t, 1e-10);
            } else {
                std::cout << "WARNING: Cannot open " << path
                          << ". No earlier records are carried over." << std::endl;
            }
        }
        openForRecords(file, path, appendMode);
        file.precision(16);
        toEnd(file);
        return line;
    }
    default:
        return -1;
    }
}

std::string reader::openFile(std::fstream& file, const std::string& name, char mode,
                             const int& line) {
    const std::string path = m_outputName + "/" + name + ".dat";
    std::string last;
    switch (mode) {
    case 't':
        openForRecords(file, path, createMode);
        file.precision(16);
        break;
    case 'c': {
        openForRecords(file, path, createMode);
        file.precision(16);
        std::ifstream source(m_sourceName + "/" + name + ".dat", std::ios::in | std::ios::binary);
        if (source.is_open()) last = copyValues(source, file, line);
        break;
    }
    case 'a': {
        openForRecords(file, path, appendMode);
        file.precision(16);
        std::string text;
        for (int i = 0; i < line && std::getline(file, text); ++i)
            last = text;
        break;
    }
    default:
        return last;
    }
    toEnd(file);
    return last;
}

void reader::openBinFile(std::fstream& file, const std::string& name, char mode, const int& count) {
    const std::string path = m_outputName + "/" + name + ".dat";
    switch (mode) {
    case 't':
        openForRecords(file, path, createMode);
        break;
    case 'c': {
        openForRecords(file, path, createMode);
        std::ifstream source(m_sourceName + "/" + name + ".dat", std::ios::in | std::ios::binary);
        if (source.is_open()) copyBinValues(source, file, count);
        break;
    }
    case 'a':
        openForRecords(file, path, appendMode);
        break;
    default:
        return;
    }
    toEnd(file);
}

bool reader::skipForward(std::istream& in, int n) {
    std::string line;
    for (int i = 0; i < n; ++i)
        std::getline(in, line);
    return in.good();
}

int reader::readMeshSize(std::istream& in, int n, int& secondSum) {
    int first = 0;
    secondSum = 0;
    if (n >= 1 && !in.bad()) {
        in.clear();
        in.seekg(0, std::ios::beg);
        std::string line;
        int lines = 0;
        int lastNel = 0;
        int lastN = 0;
        while (lines < n && std::getline(in, line)) {
            std::istringstream fields(line);
            double time = 0.0;
            lastNel = 0;
            lastN = 0;
            fields >> time >> lastNel >> lastN;
            first += lastNel;
            secondSum += lastN;
            ++lines;
        }
        // A file that ends early stands for the remaining records with its last
        // line (a fixed mesh writes a single line for all records).
        first += (n - lines) * lastNel;
        secondSum += (n - lines) * lastN;
    }
    toEnd(in);
    return first;
}

std::string reader::copyValues(std::istream& source, std::ostream& target, const int& n) {
    std::string line;
    std::string last;
    for (int copied = 0; copied < n && std::getline(source, line); ++copied) {
        target << line << "\n";
        last = line;
    }
    return last;
}

void reader::copyBinValues(std::istream& source, std::ostream& target, int count) {
    const int block = 1000;
    double buffer[block];
    while (count > 0 && source.good()) {
        int now = count < block ? count : block;
        source.read(reinterpret_cast<char*>(buffer),
                    static_cast<std::streamsize>(sizeof(double)) * now);
        target.write(reinterpret_cast<const char*>(buffer), source.gcount());
        count -= now;
    }
}

bool reader::checkCausality(std::istream& in, std::vector<bool>& keep) {
    in.clear();
    in.seekg(0, std::ios::beg);
    std::vector<double> times;
    std::string line;
    while (std::getline(in, line))
        times.push_back(firstNumber(line));
    in.clear();
    in.seekg(0, std::ios::beg);

    const size_t m = times.size();
    const double tolerance = 1e-8;
    // A record is superseded by any later record of the same or an earlier time:
    // that one was computed again from before it (a restart appended in place, a
    // repeated coupling step, a retried step to an earlier time). The kept records
    // are those earlier than every record after them, so their times increase.
    std::vector<bool> kept(m, false);
    size_t keptCount = 0;
    double earliestLater = std::numeric_limits<double>::infinity();
    for (size_t i = m; i-- > 0;) {
        if (!(earliestLater <= times[i] + tolerance)) {
            kept[i] = true;
            ++keptCount;
        }
        earliestLater = std::min(earliestLater, times[i]);
    }
    if (keptCount == m) return true;
    keep = kept;
    return false;
}
