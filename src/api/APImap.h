#pragma once
// The map between the external code's flat arrays and the coupled boundary
// conditions of one mooring system, and the coupling history.
//
// The selected conditions (those named in "API.bcNames") keep the order of
// the system's condition list, whatever the order of the names. Each takes a
// consecutive slice of inDofs() input values and outDofs() output values:
// nIn and nOut are the sums over the selection.
//
// m_in holds three stacked copies of the input values, one per coupling time
// level: entries 0 .. nIn-1 belong to m_t0, nIn .. 2nIn-1 to m_t1 and
// 2nIn .. 3nIn-1 to m_t2 (m_t0 <= m_t1 <= m_t2, m_t2 the newest). saveState
// and loadState copy m_in and the three times, so that a repeated coupling
// step starts again from the history of the step before it.
//
// The history file "APIvalues.dat" of the results directory holds one text
// line per call of print: t2, t1, t0, then the 3 nIn values of m_in, tab
// separated, 16 significant digits. A restart reads the history back from
// the line of its start time; at close the file keeps only the latest line of
// every time.
//
// The output file "APIoutput.dat" holds one text line per coupling step (and
// one for the start): t2, the time tB the values belong to (the end of the
// lagged interval), then the nOut output values returned to the caller. Its
// lines follow those of "APIvalues.dat" one to one.
//
// A caller may send the rates of its values with them (setWithRates): m_inRates
// then holds the three levels of rates like m_in, and the conditions move along
// the Hermite through values and rates once enough levels hold rates (all
// three with a stagger fraction, the newest two without). A fresh start counts
// its start level as at rest; a restored history holds no rates.
//
// Without names (m_nNames <= 0) the map neither updates conditions nor
// collects outputs; it still shifts and records the times.

#include <fstream>
#include <string>
#include <vector>

class boundaryCondition;
class reader;

class APImap {
public:
    /// Counts 0, times 0, no conditions, history file closed.
    APImap();
    /// APImap() followed by init with the same arguments.
    APImap(reader& in, std::vector<boundaryCondition*> conditions,
           const std::vector<std::string>& names, const std::vector<double>& x0, const double& t0);
    ~APImap();

    APImap(const APImap&) = delete;
    APImap& operator=(const APImap&) = delete;

    /// Selects the named conditions of the system's list, checks that x0 holds nIn
    /// values (fatal otherwise), opens or restores the history at start time t0 [s]
    /// and gives the conditions their first coefficients.
    void init(reader& in, std::vector<boundaryCondition*> conditions,
              const std::vector<std::string>& names, const std::vector<double>& x0,
              const double& t0);
    /// Keeps the conditions whose name is one of names, in list order; returns the
    /// number of names (names that match nothing count too).
    int selectBCs(const std::vector<std::string>& names);
    /// New coupling time t [s] and input values X (at least nIn values): shifts the
    /// three times and blocks and refits the conditions.
    void set(const double& t, const std::vector<double>& X);
    /// As set, with the rates V (at least nIn values) of the input values.
    void setWithRates(const double& t, const std::vector<double>& X, const std::vector<double>& V);
    /// Hands each selected condition its slices of the three blocks and the three times.
    void updateBCs();
    /// Collects the output values of the selected conditions (nOut values).
    std::vector<double>& outputValues();

    /// Opens the history file; true when the history at t0 [s] was restored from old
    /// results.
    bool printOpen(reader& in, const double& t0);
    /// Appends one history line and flushes.
    void print();
    /// Appends one line of the output file (t2, tB, the output values) and flushes.
    void printOutput();
    /// Closes the history file and, when a time occurs more than once, rewrites
    /// directory/"APIvalues.dat" keeping the latest line of each time.
    void printClose(const std::string& directory);

    /// Copies the three times and blocks aside (load: back).
    void saveState();
    void loadState();

    int m_nIn;
    int m_nOut;
    double m_t0;
    double m_t1;
    double m_t2;
    double m_staggerFraction;
    int m_nNames;
    std::string m_unknownNames; // what selectBCs says of names that match no condition
    std::vector<boundaryCondition*> m_conditions;
    std::vector<double> m_out;
    std::vector<double> m_in;
    std::vector<double> m_savedIn;
    std::vector<double> m_savedTimes;
    std::fstream m_historyFile;
    std::vector<double> m_inRates;
    int m_rateLevels;
    std::vector<double> m_savedInRates;
    int m_savedRateLevels;
    std::fstream m_outputFile;
    /// Path of the history file, for messages.
    std::string m_historyPath;

private:
    /// Shifts the three times and the blocks of values and rates by one level.
    void shift(const double& t, const std::vector<double>& X);
    /// Levels of rates the conditions need for the Hermite motion.
    int rateLevelsNeeded() const { return m_staggerFraction > 0.0 ? 3 : 2; }

    // Fatal when line (1-based) of the old history source, the line a reboot at t0
    // continues from, was cut short by a stopped run. In place, an incomplete tail
    // after the last complete line is cut off so that new lines start on their own.
    static void checkHistoryLine(std::istream& source, const std::string& path, int line, double t0,
                                 bool inPlace);
};
