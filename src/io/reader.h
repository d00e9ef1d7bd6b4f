#pragma once
// The run's access to its input: fixes the input file, the results directory,
// the restart source and the output format, writes the effective input
// "setup.txt" into the results directory and keeps it open for the typed key
// lookups of every constructor. Also opens, copies and cleans result files on
// restart.

#include <fstream>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/globals.h"
#include "io/tarvoIO.h"

class reader {
public:
    reader();
    reader(int argc, const char** argv);
    explicit reader(const std::vector<std::string>& options);
    /// Reader on an existing results directory (no option parsing, nothing created).
    explicit reader(const std::string& directory);
    ~reader();

    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    void setup(int argc, const char** argv);
    void setup(std::vector<std::string> options);

    static bool findFlag(const std::string& flag, int argc, const char** argv, int& index);
    bool copyInput(const std::string& inputFile, std::ofstream& out, int argc, const char** argv);

    std::string& outputname() { return m_outputName; }
    std::string& sourcename() { return m_sourceName; }
    bool& oldResults() { return m_oldResults; }
    /// The open effective input file; pass it to the static reads.
    std::ifstream& input() { return m_input; }
    const std::string& inputPath() const { return m_inputPath; }

    /// Output format of the result records of this run (true: binary).
    bool binaryOutput;

    /// Worker threads asked for on the command line ("-j N"); 0 when not given.
    int commandLineThreads() const { return m_commandLineThreads; }

    // The instance's own settings: physical settings (set by the system from
    // the input) and the stage count of its time scheme. Objects built from
    // this reader keep the settings pointer and size their stage stores with
    // the count.
    globals& settings() { return *m_globals; }
    const std::shared_ptr<const globals> settingsPtr() const { return m_globals; }
    int& stageCount() { return m_Nstages; }

    // Typed reads for int, double, string and vectors of them. A vector read
    // appends to what out already holds.
    template <class T> static bool read(std::istream& in, const std::string& key, T& out) {
        return tarvoIO::read(in, key, out);
    }
    template <class T>
    static bool read(std::istream& in, const std::string& key, T& out, const T& def) {
        if (tarvoIO::read(in, key, out)) return true;
        out = def;
        return false;
    }
    /// The value of key, or def when absent. The type of def selects the type read.
    template <class T> static T read(std::istream& in, const std::string& key, const T& def) {
        T out{};
        if (tarvoIO::read(in, key, out)) return out;
        return def;
    }
    static std::string read(std::istream& in, const std::string& key, const char* def) {
        return read(in, key, std::string(def));
    }

    /// Names of all objects whose keys start with prefix followed by a digit.
    std::vector<std::string> getKeys(const std::string& prefix);

    /// Warns once about every key assigned in the user's input (command-line
    /// additions and input file, not the earlier input that a restart appends)
    /// that no lookup on this reader asked for, naming it and its line: most
    /// likely a misspelt key. Keys in readElsewhere count as read.
    void warnUnreadKeys(const std::vector<std::string>& readElsewhere = {});

    /// A required number with a second spelling; fatal when both are absent.
    template <class T> T mustRead(const std::string& key, const std::string& alternative);

    /// Reads up to n numbers from a text; skipFirst drops a leading time column.
    static void string2Vector(std::istream& text, int n, double* out, bool skipFirst);
    static void string2Vector(const std::string& text, int n, double* out, bool skipFirst);
    /// Reads n doubles in binary form.
    static void readDoubles(std::istream& in, int n, double* out);

    // Result files: open modes 't' (fresh), 'a' (append in place), 'c' (copy
    // from the source directory up to the restart record).
    int openTimeFile(std::fstream& file, char mode, const double& t);
    std::string openFile(std::fstream& file, const std::string& name, char mode, const int& line);
    void openBinFile(std::fstream& file, const std::string& name, char mode, const int& count);
    static int findStartTimeLine(std::istream& in, const double& t, const double& tolerance);
    static bool skipForward(std::istream& in, int n);
    static int readMeshSize(std::istream& in, int n, int& secondSum);
    static std::string copyValues(std::istream& source, std::ostream& target, const int& n);
    static void copyBinValues(std::istream& source, std::ostream& target, int count);
    static bool checkCausality(std::istream& in, std::vector<bool>& keep);

private:
    std::string m_inputPath;
    std::string m_outputName;
    std::string m_sourceName;
    bool m_oldResults;
    std::ifstream m_input;
    // Input file as given (for messages) and every key looked up in m_input
    // or returned by getKeys, for warnUnreadKeys.
    std::string m_inputFile;
    std::set<std::string> m_lookedUp;
    std::shared_ptr<globals> m_globals;
    int m_Nstages;
    int m_commandLineThreads = 0;
};
