#include "api/APImap.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "bc/boundaryCondition.h"
#include "io/printer.h"
#include "io/reader.h"

namespace {

const char* const historyName = "APIvalues";

/// Number of numbers in a text line, read up to the first field that is not one.
int countNumbers(const std::string& line) {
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
      m_savedTimes(3, 0.0) {}

APImap::APImap(reader& in, std::vector<boundaryCondition*> conditions,
               const std::vector<std::string>& names, const std::vector<double>& x0,
               const double& t0)
    : APImap() {
    init(in, std::move(conditions), names, x0, t0);
}

APImap::~APImap() {
    if (m_historyFile.is_open()) m_historyFile.close();
}

void APImap::init(reader& in, std::vector<boundaryCondition*> conditions,
                  const std::vector<std::string>& names, const std::vector<double>& x0,
                  const double& t0) {
    // The stagger fraction is read by every condition; the first one of the whole
    // system (not of the selection) holds the value of the input.
    m_staggerFraction = conditions.empty() ? 0.0 : conditions.front()->m_staggerFraction;
    m_conditions = std::move(conditions);
    m_nNames = selectBCs(names);

    m_nIn = 0;
    m_nOut = 0;
    for (boundaryCondition* c : m_conditions) {
        m_nIn += c->inDofs();
        m_nOut += c->outDofs();
    }
    if (m_nIn != static_cast<int>(x0.size())) {
        std::cout << "Fatal error: Tarvo input file expected " << m_nIn
                  << " degrees of freedom in api input,\n\tbut " << x0.size()
                  << " were collected from the external software. \n " << std::endl;
        printer::printMatrix(1, static_cast<int>(x0.size()), x0, "initial values sent to Tarvo");
        std::cout << "exiting!" << std::endl;
        std::exit(1);
    }

    m_in.assign(3 * m_nIn, 0.0);
    m_savedIn.assign(3 * m_nIn, 0.0);
    m_out.assign(m_nOut, 0.0);

    if (!printOpen(in, t0)) {
        m_t0 = m_t1 = m_t2 = t0;
        for (int level = 0; level < 3; ++level)
            std::copy(x0.begin(), x0.end(), m_in.begin() + level * m_nIn);
    }
    saveState();
    print();
    updateBCs();
}

int APImap::selectBCs(const std::vector<std::string>& names) {
    m_conditions.erase(std::remove_if(m_conditions.begin(), m_conditions.end(),
                                      [&names](const boundaryCondition* c) {
                                          return std::find(names.begin(), names.end(), c->name()) ==
                                                 names.end();
                                      }),
                       m_conditions.end());
    return static_cast<int>(names.size());
}

void APImap::set(const double& t, const std::vector<double>& X) {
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
    std::copy(m_in.begin() + m_nIn, m_in.end(), m_in.begin());
    std::copy(X.begin(), X.begin() + m_nIn, m_in.begin() + 2 * m_nIn);
    updateBCs();
}

void APImap::updateBCs() {
    if (m_nNames < 1) return;
    int offset = 0;
    for (boundaryCondition* c : m_conditions) {
        const double* in = m_in.data();
        c->setCoefficients(m_t0, m_t1, m_t2, in + offset, in + m_nIn + offset,
                           in + 2 * m_nIn + offset);
        offset += c->inDofs();
    }
}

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
    if (!in.oldResults()) {
        in.openFile(m_historyFile, historyName, 't', 0);
        return false;
    }
    const char mode = in.outputname() == in.sourcename() ? 'a' : 'c';
    int line = 0;
    {
        std::ifstream source(in.sourcename() + "/" + historyName + ".dat",
                             std::ios::in | std::ios::binary);
        // Without an old history nothing is carried over; the read below then fails.
        if (source.is_open()) line = reader::findStartTimeLine(source, t0, 1e-8);
    }
    const std::string restart = in.openFile(m_historyFile, historyName, mode, line);
    // A line of another coupling layout (a different number of coupled values) would
    // put values into the wrong slots: it counts as a failed read.
    const bool complete = !restart.empty() && countNumbers(restart) == 3 + 3 * m_nIn;
    if (!complete) {
        if (!restart.empty())
            std::cout << "Warning: The time history of API holds " << countNumbers(restart) - 3
                      << " values per line, but the coupled conditions take " << 3 * m_nIn << "."
                      << std::endl;
        std::cout << "Warning: Read from time history of API failed. \n "
                  << "Initial, static conditions at time " << t0 << " are used." << std::endl;
        return false;
    }
    std::istringstream fields(restart);
    fields >> m_t2 >> m_t1 >> m_t0;
    reader::string2Vector(fields, 3 * m_nIn, m_in.data(), false);
    return true;
}

void APImap::print() {
    m_historyFile << m_t2 << "\t" << m_t1 << "\t" << m_t0;
    // One row, each value after a tab, then a flushed line end.
    printer::printMatrix(m_historyFile, 1, 3 * m_nIn, m_in);
}

void APImap::printClose(const std::string& directory) {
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
    m_savedTimes[0] = m_t0;
    m_savedTimes[1] = m_t1;
    m_savedTimes[2] = m_t2;
}

void APImap::loadState() {
    m_in = m_savedIn;
    m_t0 = m_savedTimes[0];
    m_t1 = m_savedTimes[1];
    m_t2 = m_savedTimes[2];
}
