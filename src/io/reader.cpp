#include "io/reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "io/printer.h"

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
    std::exit(1);
}

// Warns about every argument that looks like an option but is none (such as
// "-time.cfl"): it would otherwise be dropped without a word. Values of the
// options are skipped; those of -addInput pairs may begin with "-".
void warnUnknownOptions(int argc, const char** argv) {
    const std::vector<std::string> withValue = {"-f",         "-output",  "-o",
                                                "-startTime", "-time.start", "-endTime",
                                                "-time.end", "-j"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        if (std::find(withValue.begin(), withValue.end(), a) != withValue.end()) {
            ++i;
        } else if (a == "-startState") {
            if (i + 1 < argc && argv[i + 1][0] != '-') ++i;
        } else if (a == "-addInput") {
            while (i + 2 < argc && argv[i + 1][0] != '-')
                i += 2;
        } else if (a.size() > 1 && a[0] == '-') {
            std::cout << "WARNING: " << a
                      << " is not an option of tarvo and is ignored (options: -f, -o, -output, "
                         "-startState, -addInput, -startTime, -time.start, -endTime, -time.end, -j). "
                         "Give input keys with -addInput key value."
                      << std::endl;
        }
    }
}

} // namespace

reader::reader()
    : binaryOutput(true), m_inputPath("tarvoInput.m"), m_outputName("tarvoResults"),
      m_sourceName(m_outputName), m_oldResults(false), m_inputFile(m_inputPath),
      m_globals(std::make_shared<globals>()), m_Nstages(1) {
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
      m_globals(std::make_shared<globals>()), m_Nstages(1) {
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

    // Results directory (an existing one is fine) and restart detection.
    mkdir(m_outputName.c_str(), 0777);
    m_inputPath = m_outputName + "/setup.txt";
    m_oldResults = false;
    if (restart) {
        std::ifstream old(m_sourceName + "/setup.txt", std::ios::in | std::ios::binary);
        if (old.is_open()) {
            m_oldResults = true;
        } else {
            std::cout << "WARNING: No previous results available. Cannot find source file: "
                      << m_sourceName
                      << "/setup.txt. \n Starting a new tarvo simulation with results output to: "
                      << m_outputName << "/setup.txt." << std::endl;
        }
    }

    // The earlier input is read before anything is written: the source may be
    // the results directory itself.
    std::string oldText;
    if (m_oldResults && !readWholeFile(m_sourceName + "/setup.txt", oldText)) {
        std::cout << "FATAL ERROR: Cannot read previous input file " << m_sourceName
                  << "/setup.txt." << std::endl;
        std::exit(1);
    }

    // The effective input is written next to its final place and moved there
    // in one step, so that a failed write never destroys an earlier setup.txt.
    const std::string temporary = m_outputName + "/tmp_setup.txt";
    std::ofstream out(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) {
        std::cout << "FATAL ERROR: Cannot write the input file " << m_inputPath
                  << " into the results directory " << m_outputName << "." << std::endl;
        std::exit(1);
    }
    if (inputGiven || !m_oldResults) {
        copyInput(inputFile, out, argc, argv);
    } else {
        // The command-line additions are written with the input file only; a
        // restart that names no input file keeps the earlier input unchanged.
        for (const char* option : {"-addInput", "-startTime", "-time.start", "-endTime",
                                   "-time.end"}) {
            int at = argc;
            if (findFlag(option, argc, argv, at))
                std::cout << "WARNING: " << option
                          << " is ignored: a restart without -f keeps the input of "
                          << m_sourceName << "/setup.txt. Give -f with the input file to change it."
                          << std::endl;
        }
    }
    if (m_oldResults) out << "% Input from old results directory \n" << oldText;
    out.close();
    if (out.fail() || std::rename(temporary.c_str(), m_inputPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::cout << "FATAL ERROR: Cannot write the input file " << m_inputPath
                  << " into the results directory " << m_outputName << "." << std::endl;
        std::exit(1);
    }

    m_input.close();
    m_input.clear();
    m_input.open(m_inputPath, std::ios::in | std::ios::binary);

    std::string format;
    if (read(m_input, "outputFormat", format) || read(m_input, "print.format", format))
        binaryOutput = !(format == "ascii" || format == "txt");
}

bool reader::copyInput(const std::string& inputFile, std::ofstream& out, int argc,
                       const char** argv) {
    std::ifstream in(inputFile, std::ios::in | std::ios::binary);
    in.peek();
    if (!in.good()) {
        std::cout << "Fatal error: Cannot find input file: " << inputFile << std::endl;
        std::exit(1);
    }
    std::ostringstream text;
    text << in.rdbuf();
    in.close();

    if (argc > 1) {
        out << "% Additional commands for tarvo++ simulation %"
            << "\n";
        int i = argc;
        if (findFlag("-addInput", argc, argv, i) && i + 1 < argc - 1) {
            for (int k = i + 1; k + 1 < argc && argv[k][0] != '-'; k += 2)
                out << argv[k] << " = " << argv[k + 1] << ";\n";
        }
        const char* const timeOptions[2][2] = {{"startTime", "time.start"},
                                               {"endTime", "time.end"}};
        for (const auto& spellings : timeOptions) {
            for (const char* key : spellings) {
                int k = argc;
                if (!findFlag(std::string("-") + key, argc, argv, k)) continue;
                if (k + 1 >= argc) missingValue("time", std::string("-") + key);
                out << key << " = " << argv[k + 1] << ";\n";
                break;
            }
        }
        out << "% Original input file for tarvo++ simulation %"
            << "\n";
    }
    out << text.str();
    return true;
}

std::vector<std::string> reader::getKeys(const std::string& prefix) {
    std::vector<std::string> names;
    if (!m_input.good()) {
        m_input.clear();
        m_input.seekg(0, std::ios::beg);
        m_input.clear();
        return names;
    }
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(m_input, line)) {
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
        m_lookedUp.insert(name);
    }
    m_input.clear();
    m_input.seekg(0, std::ios::beg);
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
    const std::string additions = "% Additional commands for tarvo++ simulation %";
    const std::string original = "% Original input file for tarvo++ simulation %";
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

    std::set<std::string> warned;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, oldInput.size(), oldInput) == 0) break;
        // An assignment as the lookup sees it: a key at the start of the line
        // (after blanks) followed by "=".
        const size_t start = line.find_first_not_of(" \t\r\v\f");
        if (start == std::string::npos) continue;
        const size_t end = line.find_first_of(" \t\r\v\f=", start);
        if (end == std::string::npos || end == start) continue;
        const size_t sign = line.find_first_not_of(" \t\r\v\f", end);
        if (sign == std::string::npos || line[sign] != '=') continue;
        const std::string key = line.substr(start, end - start);
        if (key[0] == '%' || key.compare(0, 2, "//") == 0) continue;
        if (m_lookedUp.count(key) || !warned.insert(key).second) continue;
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
        file.open(path, createMode);
        file.precision(16);
        return -1;
    case 'c': {
        file.open(path, createMode);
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
        file.open(path, appendMode);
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
        file.open(path, createMode);
        file.precision(16);
        break;
    case 'c': {
        file.open(path, createMode);
        file.precision(16);
        std::ifstream source(m_sourceName + "/" + name + ".dat", std::ios::in | std::ios::binary);
        if (source.is_open()) last = copyValues(source, file, line);
        break;
    }
    case 'a': {
        file.open(path, appendMode);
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
        file.open(path, createMode);
        break;
    case 'c': {
        file.open(path, createMode);
        std::ifstream source(m_sourceName + "/" + name + ".dat", std::ios::in | std::ios::binary);
        if (source.is_open()) copyBinValues(source, file, count);
        break;
    }
    case 'a':
        file.open(path, appendMode);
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
    // Records ordered by time, so that the records of one time are found by a
    // binary search instead of a scan of the whole file per record.
    std::vector<size_t> order(m);
    for (size_t i = 0; i < m; ++i)
        order[i] = i;
    // Ties broken by the record number, as a stable sort would (std::sort needs no
    // temporary buffer, whose release AddressSanitizer misreads with this library).
    std::sort(order.begin(), order.end(), [&times](size_t a, size_t b) {
        return times[a] < times[b] || (times[a] == times[b] && a < b);
    });

    std::vector<bool> kept(m, false);
    size_t keptCount = 0;
    for (size_t i = 0; i < m;) {
        // The latest record whose time equals that of record i.
        auto low = std::lower_bound(order.begin(), order.end(), times[i] - tolerance,
                                    [&times](size_t a, double t) { return times[a] < t; });
        size_t j = i;
        for (auto it = low; it != order.end() && times[*it] <= times[i] + tolerance; ++it)
            if (std::fabs(times[*it] - times[i]) <= tolerance && *it > j) j = *it;
        kept[j] = true;
        ++keptCount;
        i = j + 1;
    }
    if (keptCount == m) return true;
    keep = kept;
    return false;
}
