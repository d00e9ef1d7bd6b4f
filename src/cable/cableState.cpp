#include "cable/cableState.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"

cableState::cableState() : cableState(3) {}

cableState::cableState(int d)
    : m_dim(d), m_nBlocks(3), m_nComponents(3 * d), m_capacity(0), m_maxP(0), m_maxElements(0),
      m_nModes(0), m_nQuad(0), m_nElements(0), m_blockSize(0), m_dx0(0.0) {}

cableState::cableState(reader& in, const std::string& name, double L, int qAdded) : cableState(3) {
    std::istream& input = in.input();
    // The instance's dimension is authoritative once set: every array of its
    // system is sized with it.
    const globals& settings = in.settings();
    m_dim =
        settings.m_isSet ? settings.m_dimensionNumber : reader::read(input, "dimensionNumber", 3);
    m_Nstages = in.stageCount();
    m_nBlocks = 3;
    m_nComponents = 3 * m_dim;

    int nel = 0;
    if (!reader::read(input, name + ".mesh.N", nel) && !reader::read(input, name + ".N", nel)) {
        std::cout << "Warning no input to number of elements for cable: " << name << ".\n"
                  << "Will use a single element. Specify:  " << name << ".mesh.N = <int>"
                  << std::endl;
        nel = 1;
    }
    if (nel < 1)
        printer::fatalError("Cable " + name + " needs at least one element; found " + name +
                            ".mesh.N = " + std::to_string(nel) + ".");
    // Far beyond any mooring line; a larger count would overflow the sizes of
    // the stage arrays instead of giving a run.
    const int maxElements = 100000;
    if (nel > maxElements)
        printer::fatalError("Cable " + name + " asks for " + std::to_string(nel) + " elements (" +
                            name + ".mesh.N); at most " + std::to_string(maxElements) +
                            " are supported.");

    int P = reader::read(input, name + ".P", 4);
    reader::read(input, name + ".mesh.P", P); // P unchanged when absent
    if (P != 4)
        std::cout << "We're sorry, but polynomial order cannot be changed in this version. P=4 "
                     "is always used instead."
                  << std::endl;
    P = 4;
    const int Q = qAdded + P;

    m_elements.reserve(nel);
    for (int e = 0; e < nel; ++e)
        m_elements.emplace_back(e, P, Q, L / nel);

    m_nElements = nel;
    m_maxElements = nel;
    m_maxP = P;
    m_nModes = (P + 1) * nel;
    m_nQuad = Q * nel;
    m_blockSize = m_nModes * m_dim;
    m_capacity = m_blockSize;
    m_lag.assign(m_blockSize, 0.0);
    setContainerSize(m_blockSize * m_nBlocks);
    updateDependencies();
}

void cableState::updateDependencies() {
    m_blockSize = m_nModes * m_dim;
    update(m_blockSize * m_nBlocks);
}

void cableState::setSize(int hMaxLevel, int maxP) {
    // Room for the finest mesh adaptivity allows; beyond a few hundred MB per
    // stage block (or beyond the range of the sizes) no run is possible.
    // The base mesh is what the levels of the elements say: a mesh read from a restart
    // record may be refined already, and may come from another base than the input's.
    const int base =
        m_elements.empty() ? m_nElements : int(std::ceil(cableState::baseElements() - 1e-9));
    const double capacity =
        double(maxP + 1) * std::ldexp(double(base), hMaxLevel) * m_dim * m_nBlocks;
    if (!(capacity <= 2e7) || hMaxLevel < 0 || maxP < 0) {
        std::ostringstream message;
        message << "Adaptivity would give a cable of " << base << " elements up to 2^" << hMaxLevel
                << " times as many elements of order " << maxP
                << " (adaptivity.hMaxLevel, adaptivity.pMaxLevel): " << capacity
                << " unknowns per stage, more than the 2e7 supported.";
        printer::fatalError(message.str());
    }
    m_maxP = maxP;
    m_maxElements = std::max(int(std::pow(2.0, hMaxLevel) * base), m_nElements);
    m_capacity = std::max((maxP + 1) * m_maxElements * m_dim, m_nModes * m_dim);
    m_lag.resize(m_capacity, 0.0);
    setContainerSize(m_capacity * m_nBlocks);
}

double cableState::baseElements() const {
    double base = 0.0;
    for (const element& e : m_elements)
        base += std::ldexp(1.0, -e.m_globalLevel);
    return base;
}

void cableState::clear() {
    std::fill(m_q[m_k], m_q[m_k] + m_size, 0.0);
}

void cableState::setAsLag(int s, double a) {
    const double* qDot = m_qDot[s] + m_blockSize;
    for (int i = 0; i < m_blockSize; ++i)
        m_lag[i] = a * qDot[i];
}

void cableState::cleanupSubSteps(int s) {
    setAsLag(s, 1.0);
    reset();
}

void cableState::copy(const cableState& other) {
    if (&other == this) return;
    m_elements = other.m_elements;
    m_nModes = other.m_nModes;
    m_nQuad = other.m_nQuad;
    m_nElements = other.m_nElements;
    updateDependencies();
    std::copy(other.m_q[other.m_k], other.m_q[other.m_k] + m_size, m_q[m_k]);
    if (int(m_lag.size()) < m_blockSize) m_lag.resize(m_blockSize, 0.0);
    std::copy(other.m_lag.begin(), other.m_lag.begin() + m_blockSize, m_lag.begin());
}

void cableState::saveState() {
    tarvoObject::saveState();
    m_savedElements = m_elements;
    m_savedLag.assign(m_lag.begin(), m_lag.begin() + m_blockSize);
    m_savedSizes.resize(3);
    m_savedSizes[0] = m_nElements;
    m_savedSizes[1] = m_nModes;
    m_savedSizes[2] = m_nQuad;
}

void cableState::loadState() {
    // Before the first save there is nothing to restore; loading an empty copy
    // would leave a state without a mesh.
    if (m_savedSizes.size() != 3) return;
    tarvoObject::loadState();
    m_nElements = m_savedSizes[0];
    m_nModes = m_savedSizes[1];
    m_nQuad = m_savedSizes[2];
    m_elements = m_savedElements;
    m_blockSize = m_nModes * m_dim;
    if (int(m_lag.size()) < m_blockSize) m_lag.resize(m_blockSize, 0.0);
    std::copy(m_savedLag.begin(), m_savedLag.begin() + m_blockSize, m_lag.begin());
}

void cableState::print(recordBuffer& out, double t, bool binary) const {
    const double* q = m_q[m_k];
    if (binary) {
        out.addDoubles(1, &t);
        out.addDoubles(m_size, q);
        out.addDoubles(m_blockSize, m_lag.data());
        return;
    }
    out.addNumber(t);
    out.addNumbers(m_size, q, 1.0, '\t');
    out.addNumbers(m_blockSize, m_lag.data(), 1.0, '\t');
    out.addChar('\n');
}

double cableState::readModes(std::istream& in, bool binary) {
    double t = 0.0;
    double* q = m_q[m_k];
    if (binary) {
        in.read(reinterpret_cast<char*>(&t), sizeof(double));
        in.read(reinterpret_cast<char*>(q), std::streamsize(sizeof(double)) * m_size);
        in.read(reinterpret_cast<char*>(m_lag.data()),
                std::streamsize(sizeof(double)) * m_blockSize);
        return t;
    }
    std::string line;
    std::getline(in, line);
    std::istringstream text(line);
    text >> t;
    // Values are taken one by one so that a short record leaves the rest unchanged.
    double v = 0.0;
    for (int i = 0; i < m_size && (text >> v); ++i)
        q[i] = v;
    for (int i = 0; i < m_blockSize && (text >> v); ++i)
        m_lag[i] = v;
    return t;
}

double cableState::readMesh(std::istream& in, int qAdded) {
    double t = 0.0;
    std::string line;
    if (std::getline(in, line)) t = readMesh(line, qAdded);
    if (in.peek() == std::char_traits<char>::eof()) {
        in.clear();
        in.seekg(0, std::ios::end);
    }
    return t;
}

double cableState::readMesh(const std::string& line, int qAdded) {
    double t = 0.0;
    int nel = 0, N = 0;
    if (!parseMeshLine(line, qAdded, m_elements, t, nel, N)) return t;
    m_nElements = nel;
    m_nModes = N;
    m_nQuad = (qAdded - 1) * nel + N;
    // A line of a finer mesh than the stores were sized for grows them rather
    // than letting the active size run past their end.
    if (m_nModes * m_dim > m_capacity) {
        m_capacity = m_nModes * m_dim;
        m_maxElements = std::max(m_maxElements, nel);
        m_lag.resize(m_capacity, 0.0);
        setContainerSize(m_capacity * m_nBlocks);
    }
    updateDependencies();
    return t;
}

bool cableState::parseMeshLine(const std::string& line, int qAdded, std::vector<element>& elements,
                               double& time, int& nel, int& N) {
    std::istringstream text(line);
    double t = 0.0, dx0 = 0.0;
    int ne = 0, n = 0;
    if (!(text >> t)) return false;
    time = t;
    if (!(text >> ne >> n >> dx0) || ne < 0 || ne > 10000000) return false;
    const std::size_t old = elements.size();
    elements.resize(ne);
    // Appended elements take their position as id, as every mesh keeps ids in order.
    for (std::size_t e = old; e < elements.size(); ++e)
        elements[e].m_elementId = int(e);
    for (element& e : elements)
        e.read(text, dx0, qAdded);
    // A graded mesh lists the element lengths after the levels; all or none are taken.
    std::vector<double> lengths(ne, 0.0);
    bool graded = ne > 0;
    for (int e = 0; e < ne && graded; ++e)
        graded = bool(text >> lengths[e]) && lengths[e] > 0.0;
    if (graded)
        for (int e = 0; e < ne; ++e)
            elements[e].m_deltax = lengths[e];
    nel = ne;
    N = n;
    return true;
}
