#pragma once
// The run's access to its input: fixes the input file, the results directory,
// the restart source and the output format, writes the effective input
// "setup.txt" into the results directory and keeps it open for the typed key
// lookups of every constructor. Also opens, copies and cleans result files on
// restart.

#include <cmath>
#include <fstream>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/globals.h"
#include "io/resultsLock.h"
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

    /// Stops the run when path names something other than a regular file (a
    /// directory, a FIFO, a device such as /dev/zero): reading it would fail with
    /// an exception, block for ever or never end. A missing file is left to the
    /// reader of it, which reports it. what names the file in the message.
    static void requireRegularFile(const std::string& path, const std::string& what);

    static bool findFlag(const std::string& flag, int argc, const char** argv, int& index);
    bool copyInput(const std::string& inputFile, std::ostream& out, int argc, const char** argv);

    std::string& outputname() { return m_outputName; }
    std::string& sourcename() { return m_sourceName; }
    bool& oldResults() { return m_oldResults; }
    /// The open effective input file; pass it to the static reads.
    std::ifstream& input() { return m_input; }
    const std::string& inputPath() const { return m_inputPath; }
    /// The exclusive lock on the results directory taken by setup, handed to the
    /// owner of the run (it is released with the reader otherwise).
    resultsLock takeLock() { return std::move(m_lock); }
    /// The input file as the user gave it (for messages).
    const std::string& inputFile() const { return m_inputFile; }

    // Restart and reused results directories. The start and end time given on
    // the command line (-startTime or -time.start, -endTime or -time.end), NaN
    // when absent: they set the time window of the run only, never the start or
    // end of the conditions.
    double startTimeOption() const { return m_startTimeOption; }
    double endTimeOption() const { return m_endTimeOption; }
    /// A stand-alone restart without a start time: it continues from the last
    /// complete record of its source.
    bool continuesLastRecord() const {
        return m_oldResults && !m_optionList && !std::isfinite(m_startTimeOption);
    }
    /// Writes setup.txt into the results directory, when set-up left that to
    /// the moment the result files are opened (a restart in place, or a results
    /// directory that holds an earlier run, whose result files a fresh run
    /// removes first). Until then nothing in the directory has changed, so a
    /// run that stops earlier leaves every byte as it was. Does nothing when
    /// called again.
    void commitSetup();
    /// Keys that start with prefix count as read for warnUnreadKeys: a restart
    /// takes its start state from the records, not from the initial-state keys.
    void ignoreKeys(const std::string& prefix) { m_ignoredPrefixes.push_back(prefix); }

    /// Output format of the result records of this run (true: binary).
    bool binaryOutput;

    /// Worker threads asked for on the command line ("-j N"); 0 when not given.
    int commandLineThreads() const { return m_commandLineThreads; }

    // The instance's own settings: physical settings (set by the system from
    // the input) and the stage count of its time scheme. Objects built from
    // this reader keep the settings pointer and size their stage stores with
    // the count.
    globals& settings() { return *m_globals; }
    std::shared_ptr<const globals> settingsPtr() const { return m_globals; }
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

    /// Names of the objects of an input text whose keys start with prefix
    /// followed by a digit, in order of first appearance (as getKeys).
    static std::vector<std::string> objectNames(std::istream& in, const std::string& prefix);
    /// The result files (names in the results directory) of a run whose
    /// effective input is text.
    static std::vector<std::string> resultFilesOf(const std::string& text);

private:
    // Creates and locks the results directory; a source that is the results
    // directory under another name becomes its name.
    void prepareResultsDirectory(bool sourceNamed);
    /// Warns once about every key of the input file (lines firstOfFile up to
    /// the earlier run's input) assigned again with another value.
    void warnRepeatedKeys(const std::vector<std::string>& lines, size_t firstOfFile,
                          const std::string& oldInput);

    std::string m_inputPath;
    std::string m_outputName;
    std::string m_sourceName;
    bool m_oldResults;
    std::ifstream m_input;
    // Input file as given (for messages) and every key looked up in m_input
    // or returned by getKeys, for warnUnreadKeys.
    std::string m_inputFile;
    std::set<std::string> m_lookedUp;
    resultsLock m_lock;
    std::shared_ptr<globals> m_globals;
    int m_Nstages;
    std::vector<std::string> m_ignoredPrefixes;

    double m_startTimeOption;
    double m_endTimeOption;
    bool m_optionList; // set up from the option list of the C interface
    // setup.txt still to be written by commitSetup, and the result files of
    // the earlier run in the results directory that it removes first.
    bool m_setupPending;
    std::string m_setupText;
    std::vector<std::string> m_earlierFiles;

    void readTimeOptions(int argc, const char** argv);
    void checkRestartSource();
    void checkRestartLayout(const std::string& newText, const std::string& oldText) const;
    void writeSetupFile(const std::string& text);
    void openPendingInput(const std::string& text);
    int m_commandLineThreads = 0;
};
