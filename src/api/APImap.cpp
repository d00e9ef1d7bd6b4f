/*
 * Passes coupling values between flat arrays and the selected boundary conditions, and records
 * them in two text files. init selects the conditions, sizes the arrays, then restores the history
 * or fills it from the start values. After that, each set or setWithRates moves the three time
 * levels on by one and refits the conditions from them. outputValues collects the results into
 * m_out, which printOutput writes as it stands, so it has to be called first. saveState and
 * loadState let a coupling step be repeated from the same history.
 */
#include "api/APImap.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "bc/boundaryCondition.h"
#include "io/printer.h"
#include "io/reader.h"
#include "io/resultsDirectory.h"
#include "io/tarvoError.h"

namespace {

const char* const historyName = "APIvalues";
const char* const outputName = "APIoutput";

/// Number of numbers in a text line, read up to the first field that is not one.
int countNumbers(const std::string& line) {
    // Extraction stops at the first field that does not parse, so "1 2 x 3" counts as 2.
    std::istringstream in(line);
    int count = 0;
    double value = 0.0;
    while (in >> value)
        ++count;
    return count;
}

} // namespace

APImap::APImap()
    : m_nIn(0), m_nOut(0), m_t0(0.0), m_t1(0.0), m_t2(0.0), m_staggerFraction(0.0), m_nNames(0),
      m_savedTimes(3, 0.0), m_rateLevels(0), m_savedRateLevels(0) {}

APImap::APImap(reader& in, std::vector<boundaryCondition*> conditions,
               const std::vector<std::string>& names, const std::vector<double>& x0,
               const double& t0)
    : APImap() {
    init(in, std::move(conditions), names, x0, t0);
}

APImap::~APImap() {
    if (m_historyFile.is_open()) m_historyFile.close();
    if (m_outputFile.is_open()) m_outputFile.close();
}

void APImap::init(reader& in, std::vector<boundaryCondition*> conditions,
                  const std::vector<std::string>& names, const std::vector<double>& x0,
                  const double& t0) {
    // The stagger fraction is read by every condition; the first one of the whole
    // system (not of the selection) holds the value of the input.
    m_staggerFraction = conditions.empty() ? 0.0 : conditions.front()->m_staggerFraction;
    // The list is moved into the member, so the stagger fraction had to be taken from it before
    // this step.
    m_conditions = std::move(conditions);
    m_nNames = selectBCs(names);

    m_nIn = 0;
    m_nOut = 0;
    for (boundaryCondition* c : m_conditions) {
        m_nIn += c->inDofs();
        m_nOut += c->outDofs();
    }
    // The count must match exactly. With no names nothing is selected, so x0 must then be empty as
    // well.
    if (m_nIn != static_cast<int>(x0.size())) {
        std::cout << "Fatal error: Tarvo input file expected " << m_nIn
                  << " degrees of freedom in api input,\n\tbut " << x0.size()
                  << " were collected from the external software. \n " << m_unknownNames
                  << std::endl;
        printer::printMatrix(1, static_cast<int>(x0.size()), x0, "initial values sent to Tarvo");
        std::cout << "exiting!" << std::endl;
        throw tarvoError("Tarvo input file expected " + std::to_string(m_nIn) +
                         " degrees of freedom in api input, but " + std::to_string(x0.size()) +
                         " were collected from the external software." +
                         (m_unknownNames.empty() ? "" : " " + m_unknownNames));
    }

    // Sized before printOpen, which parses a restored history straight into m_in.
    m_in.assign(3 * m_nIn, 0.0);
    m_savedIn.assign(3 * m_nIn, 0.0);
    m_out.assign(m_nOut, 0.0);
    // Every coupled point starts at rest; a restored history holds no rates.
    m_inRates.assign(3 * m_nIn, 0.0);
    m_rateLevels = 0;

    if (!printOpen(in, t0)) {
        m_t0 = m_t1 = m_t2 = t0;
        // All three levels get the start values: with two inputs 5 and 7, m_in becomes 5 7 5 7 5
        // 7. Constant values agree with the zero rates set above, so all three rate levels count
        // as known.
        for (int level = 0; level < 3; ++level)
            std::copy(x0.begin(), x0.end(), m_in.begin() + level * m_nIn);
        m_rateLevels = 3;
    }
    // Saved before the first coupling step, so that repeating that step has a history to go back
    // to.
    saveState();
    print();
    updateBCs();
}

int APImap::selectBCs(const std::vector<std::string>& names) {
    // A name that matches no condition is ignored; it is most likely misspelt,
    // so it is named here and again if the host's value count then differs.
    m_unknownNames.clear();
    // The full list of names is built before the erase below, so that the warning can name every
    // condition of the input.
    std::string all;
    for (const boundaryCondition* c : m_conditions)
        all += (all.empty() ? "" : ", ") + c->name();
    for (const std::string& name : names) {
        // An empty name is passed over without a warning, though it still counts in the returned
        // number.
        if (name.empty() ||
            std::any_of(m_conditions.begin(), m_conditions.end(),
                        [&name](const boundaryCondition* c) { return c->name() == name; }))
            continue;
        m_unknownNames += "API.bcNames names " + name +
                          ", which is no boundary condition of the input (its conditions: " +
                          (all.empty() ? std::string("none") : all) + "). ";
    }
    if (!m_unknownNames.empty())
        std::cout << "WARNING: " << m_unknownNames << "It is not coupled." << std::endl;
    // remove_if keeps the order of the survivors, which fixes the slice order of the input and
    // output arrays. A name given twice still keeps its condition only once.
    m_conditions.erase(std::remove_if(m_conditions.begin(), m_conditions.end(),
                                      [&names](const boundaryCondition* c) {
                                          return std::find(names.begin(), names.end(), c->name()) ==
                                                 names.end();
                                      }),
                       m_conditions.end());
    return static_cast<int>(names.size());
}

// Leaves the newest block of rates as it was: the caller must overwrite it, set with zeros and
// setWithRates with V. The times move on even without names, because print still records them.
void APImap::shift(const double& t, const std::vector<double>& X) {
    m_t0 = m_t1;
    m_t1 = m_t2;
    m_t2 = t;
    if (m_nNames <= 0) return;
    if (static_cast<int>(X.size()) < m_nIn) {
        std::ostringstream message;
        message << "The coupling input holds " << X.size() << " values, but the coupled "
                << "conditions take " << m_nIn << " values per coupling time.";
        printer::fatalError(message.str());
    }
    // The ranges overlap, which std::copy allows here because the destination starts before the
    // source. With m_nIn = 2, the blocks a a b b c c become b b c c c c, and the next line puts X
    // in place of the last pair. Values of X beyond m_nIn are ignored.
    std::copy(m_in.begin() + m_nIn, m_in.end(), m_in.begin());
    std::copy(X.begin(), X.begin() + m_nIn, m_in.begin() + 2 * m_nIn);
    std::copy(m_inRates.begin() + m_nIn, m_inRates.end(), m_inRates.begin());
}

void APImap::set(const double& t, const std::vector<double>& X) {
    shift(t, X);
    if (m_nNames <= 0) return;
    std::fill(m_inRates.begin() + 2 * m_nIn, m_inRates.end(), 0.0);
    // A step without rates breaks the run of known levels, so setWithRates has to build it up
    // again from zero.
    m_rateLevels = 0;
    updateBCs();
}

void APImap::setWithRates(const double& t, const std::vector<double>& X,
                          const std::vector<double>& V) {
    shift(t, X);
    if (m_nNames <= 0) return;
    if (static_cast<int>(V.size()) < m_nIn) {
        std::ostringstream message;
        message << "The coupling input holds " << V.size() << " rates, but the coupled "
                << "conditions take " << m_nIn << " values per coupling time.";
        printer::fatalError(message.str());
    }
    std::copy(V.begin(), V.begin() + m_nIn, m_inRates.begin() + 2 * m_nIn);
    // Counts consecutive levels with rates, up to the three that are stored. After a restored
    // history the count starts at 0: with no stagger fraction the first call gives 1 and still
    // moves by values alone, and the second gives 2 and uses the rates. A fresh start is already
    // at 3.
    m_rateLevels = std::min(3, m_rateLevels + 1);
    updateBCs();
}

void APImap::updateBCs() {
    if (m_nNames < 1) return;
    const bool rates = m_rateLevels >= rateLevelsNeeded();
    // Slices follow the order of m_conditions. With conditions of 3 and 2 inputs, m_nIn is 5 and
    // the second one starts at offset 3, so its first value is read from entries 3, 8 and 13 for
    // the three times.
    int offset = 0;
    for (boundaryCondition* c : m_conditions) {
        const double* in = m_in.data() + offset;
        const double* v = m_inRates.data() + offset;
        if (rates)
            c->setCoefficients(m_t0, m_t1, m_t2, in, in + m_nIn, in + 2 * m_nIn, v, v + m_nIn,
                               v + 2 * m_nIn);
        else
            c->setCoefficients(m_t0, m_t1, m_t2, in, in + m_nIn, in + 2 * m_nIn);
        offset += c->inDofs();
    }
}

// Returns a reference to the member, so the values change with the next call; a caller that needs
// them longer must copy them.
std::vector<double>& APImap::outputValues() {
    if (m_nNames <= 0) return m_out;
    int offset = 0;
    for (boundaryCondition* c : m_conditions) {
        c->getOutputValues(m_out.data() + offset);
        offset += c->outDofs();
    }
    return m_out;
}

bool APImap::printOpen(reader& in, const double& t0) {
    // The first result file of a coupled run: setup.txt (and the removal of an
    // earlier run's files) comes first.
    in.commitSetup();
    m_historyPath = in.outputname() + "/" + historyName + ".dat";
    // Returning false makes init fill the history from x0.
    if (!in.oldResults()) {
        in.openFile(m_historyFile, historyName, 't', 0);
        in.openFile(m_outputFile, outputName, 't', 0);
        return false;
    }
    // Continuing in the same results directory appends in place; a different source directory has
    // its lines carried over into the new files.
    const char mode = in.outputname() == in.sourcename() ? 'a' : 'c';
    const std::string sourcePath = in.sourcename() + "/" + historyName + ".dat";
    // Stays 0 when there is no old history. The inner block closes the source stream before
    // openFile opens the history.
    int line = 0;
    {
        std::ifstream source(sourcePath, std::ios::in | std::ios::binary);
        // Without an old history nothing is carried over; the read below then fails.
        if (source.is_open()) {
            line = reader::findStartTimeLine(source, t0, 1e-8);
            checkHistoryLine(source, sourcePath, line, t0, mode == 'a');
        }
    }
    const std::string restart = in.openFile(m_historyFile, historyName, mode, line);
    // The output file has one line per history line: the same lines are carried over.
    in.openFile(m_outputFile, outputName, mode, line);
    // A line of another coupling layout (a different number of coupled values) would
    // put values into the wrong slots: it counts as a failed read.
    const bool complete = !restart.empty() && countNumbers(restart) == 3 + 3 * m_nIn;
    // A line has three times and three blocks of values, so with m_nIn = 2 it must hold 9 numbers.
    // Nothing has been parsed into the members yet, so a failed read leaves them for init to fill.
    if (!complete) {
        if (!restart.empty())
            std::cout << "Warning: The time history of API holds " << countNumbers(restart) - 3
                      << " values per line, but the coupled conditions take " << 3 * m_nIn << "."
                      << std::endl;
        std::cout << "Warning: Read from time history of API failed. \n "
                  << "Initial, static conditions at time " << t0 << " are used." << std::endl;
        return false;
    }
    // The newest time comes first, in the order print writes them; the values follow in the same
    // stream.
    std::istringstream fields(restart);
    fields >> m_t2 >> m_t1 >> m_t0;
    reader::string2Vector(fields, 3 * m_nIn, m_in.data(), false);
    return true;
}

void APImap::checkHistoryLine(std::istream& source, const std::string& path, int line, double t0,
                              bool inPlace) {
    // The search for the start line may have run to the end of the file, and the stream must be
    // reset before it is read again from the top.
    source.clear();
    source.seekg(0, std::ios::beg);
    std::string text;
    long end = 0;       // bytes up to the end of the last line ended by a line end
    bool tail = false;  // bytes follow that line
    double before = 0;  // time of the line before the restart line
    bool ended = false; // the restart line is ended by a line end
    for (int count = 1; std::getline(source, text); ++count) {
        // getline sets eof only when the text ran out before a line end, so this tells a finished
        // line from a cut one.
        const bool complete = !source.eof();
        // The extra 1 is the line end that getline drops; the count matches file bytes because the
        // caller opens the source in binary mode. For "ab", "cd" and an unfinished "ef", end is 6
        // and tail is true.
        if (complete) end += long(text.size()) + 1;
        tail = !complete && !text.empty();
        if (count == line - 1) std::istringstream(text) >> before;
        if (count == line) ended = complete;
    }
    source.clear();
    if (line < 1 || ended) {
        // In place, new lines go after the last complete one: a cut tail (a run
        // stopped while writing a later line) would swallow the next line.
        if (inPlace && tail && !resultsDirectory::cut(path, end))
            printer::fatalError("Cannot remove the incomplete last line of " + path + ".");
        return;
    }
    // A cut number can still parse, as 1.25 cut to 1.2 does, so counting the fields of the line
    // would not reveal the damage.
    std::ostringstream message;
    message << "The line of the coupling history " << path << " that a reboot at t = " << t0
            << " s continues from (line " << line
            << ") was cut short: a run stopped while writing it. Its coupling values cannot be "
               "trusted, and the forces of the rebooted run would be wrong. ";
    if (line > 1)
        message << "Reboot from the last complete line, at t = " << before
                << " s, or start afresh (API.reboot = no).";
    else
        message << "The history holds no complete line: start afresh (API.reboot = no).";
    printer::fatalError(message.str());
}

void APImap::print() {
    m_historyFile << m_t2 << "\t" << m_t1 << "\t" << m_t0;
    // One row, each value after a tab, then a flushed line end.
    printer::printMatrix(m_historyFile, 1, 3 * m_nIn, m_in);
    // The row has been flushed by now, so a failed write shows in the stream state here and not at
    // some later step.
    if (!m_historyFile.good()) {
        std::ostringstream message;
        message << "Cannot write the coupling record of t = " << m_t2 << " s to the result file "
                << m_historyPath
                << " (the disk may be full, the results directory removed or the file not "
                   "writable). The run stops rather than lose its results.";
        printer::fatalError(message.str());
    }
}

void APImap::printOutput() {
    if (!m_outputFile.is_open()) return;
    const double b = m_staggerFraction;
    // The second column is the end of the lagged interval: with b = 0.5, m_t2 = 2 and m_t1 = 1 it
    // is 1.5.
    m_outputFile << m_t2 << "\t" << (1.0 - b) * m_t2 + b * m_t1;
    printer::printMatrix(m_outputFile, 1, m_nOut, m_out);
    if (!m_outputFile.good()) {
        std::ostringstream message;
        message << "Cannot write the coupling output of t = " << m_t2 << " s to the result file "
                << m_historyPath.substr(0, m_historyPath.rfind('/') + 1) << outputName
                << ".dat (the disk may be full, the results directory removed or the file not "
                   "writable). The run stops rather than lose its results.";
        printer::fatalError(message.str());
    }
}

// Each file is handled only while open, so a second call does nothing. A repeated coupling step
// leaves two lines for one time, and these are what the rewrite reduces to one.
void APImap::printClose(const std::string& directory) {
    if (m_outputFile.is_open()) {
        m_outputFile.flush();
        // A stream with an error flag set would refuse the read that follows.
        m_outputFile.clear();
        m_outputFile.seekg(0, std::ios::beg);
        std::vector<bool> keep;
        const bool causal = reader::checkCausality(m_outputFile, keep);
        // Closed before makeCausal rewrites the file by name.
        m_outputFile.close();
        if (!causal) printer::makeCausal(std::string(outputName) + ".dat", directory, keep);
    }
    if (!m_historyFile.is_open()) return;
    m_historyFile.flush();
    m_historyFile.clear();
    m_historyFile.seekg(0, std::ios::beg);
    std::vector<bool> keep;
    const bool causal = reader::checkCausality(m_historyFile, keep);
    m_historyFile.close();
    if (!causal) printer::makeCausal(std::string(historyName) + ".dat", directory, keep);
}

void APImap::saveState() {
    m_savedIn = m_in;
    m_savedInRates = m_inRates;
    // The count belongs to the history: without it, a repeated step would count its rates twice,
    // going from 1 to 2 with only one level really known.
    m_savedRateLevels = m_rateLevels;
    m_savedTimes[0] = m_t0;
    m_savedTimes[1] = m_t1;
    m_savedTimes[2] = m_t2;
}

// Does not refit the conditions; they keep the coefficients of the rejected step until the next
// set or setWithRates.
void APImap::loadState() {
    m_in = m_savedIn;
    m_inRates = m_savedInRates;
    m_rateLevels = m_savedRateLevels;
    m_t0 = m_savedTimes[0];
    m_t1 = m_savedTimes[1];
    m_t2 = m_savedTimes[2];
}
