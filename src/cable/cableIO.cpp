// Result files of a cable: the state file (modal unknowns in the cable's
// internal units, enough to restart), the mesh file (always text) and six
// point-wise files of physical fields at the quadrature points.
//
// Record r of every file belongs to line r of the system's time file. Its
// size follows from mesh line r (N_r modes, nel_r elements, q_r = (a - 1)
// nel_r + N_r points, a the added-points count); a fixed mesh writes a single
// mesh line, which stands for every record. Binary records hold 1 + 4 d N_r
// (state), 1 + d q_r (vector fields) or 1 + q_r (scalar fields) doubles; text
// records hold as many tab-separated fields on one line.

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"
#include "io/resultsDirectory.h"
#include "numerics/numLib.h"

namespace {

/// One record of n values scaled by s (raw doubles or a text line), written to
/// its file in one call.
void writeRecord(std::ostream& out, recordBuffer& record, bool binary, int n, double t, double s,
                 const double* values) {
    if (binary)
        record.binaryRecord(t, n, values, s);
    else
        record.textRecord(t, n, values, s);
    record.writeTo(out);
}

const char* const pointSuffixes[6] = {"_position", "_velocity", "_tangent",
                                      "_tension",  "_strain",   "_strainRate"};

/// Values per point of each point-wise file: d for the vector fields, 1 for the scalar ones.
int pointComponents(int file, int d) {
    return file < 4 ? d : 1;
}

void toEnd(std::fstream& file) {
    file.clear();
    file.seekg(0, std::ios::end);
}

/// Sizes of the records of one cable as its mesh file gives them.
struct recordSizes {
    std::vector<int> nel; // per complete mesh line
    std::vector<int> N;
    bool perRecord = false; // one mesh line per record (else the last line stands for the rest)

    int lines() const { return int(N.size()); }
    int modes(int r) const { return N[std::min(r, lines() - 1)]; }
    int elements(int r) const { return nel[std::min(r, lines() - 1)]; }
    int points(int r, int qAdded) const { return (qAdded - 1) * elements(r) + modes(r); }
    /// Records the mesh file can describe (all of them for a single line of a fixed mesh).
    int limit() const { return perRecord ? lines() : (lines() > 0 ? 1 << 30 : 0); }
};

/// True for a complete mesh line: time, nel, N and the base length, then three
/// integers per element, all tab-separated; nel and N receive fields 2 and 3.
bool completeMeshLine(const std::string& line, int& nel, int& N) {
    std::istringstream text(line);
    double t = 0.0, dx0 = 0.0;
    if (!(text >> t >> nel >> N >> dx0) || nel < 1 || N < 1) return false;
    // Each element holds 1 to 101 modes (orders up to 100): a count outside
    // would size the records beyond any file.
    if (nel > 10000000 || N < nel || N > 101L * nel) return false;
    const long tabs = std::count(line.begin(), line.end(), '\t');
    // A graded mesh adds the length of every element after the levels.
    return tabs == 3 + 3L * nel || tabs == 3 + 4L * nel;
}

/// The complete lines of a mesh file from its start, up to the first that is not.
recordSizes readSizes(std::istream& mesh, bool perRecord) {
    recordSizes sizes;
    sizes.perRecord = perRecord;
    mesh.clear();
    mesh.seekg(0, std::ios::beg);
    std::string line;
    while (std::getline(mesh, line) && !mesh.eof()) { // a last line without '\n' is cut off
        int nel = 0, N = 0;
        if (!completeMeshLine(line, nel, N)) break;
        sizes.nel.push_back(nel);
        sizes.N.push_back(N);
        if (!perRecord) break;
    }
    mesh.clear();
    mesh.seekg(0, std::ios::end);
    return sizes;
}

/// Complete records of a result file from its start, at most limit. fields(r) is the
/// number of values of record r after its time. A text record is one line ending in
/// '\n' with exactly fields(r) tabs; a binary one 1 + fields(r) doubles. length
/// receives the bytes the counted records take.
template <class F>
int completeRecords(const std::string& path, bool binary, int limit, F fields, long& length) {
    length = 0;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) return 0;
    int count = 0;
    if (binary) {
        in.seekg(0, std::ios::end);
        const long size = long(in.tellg());
        while (count < limit) {
            const long next = length + long(sizeof(double)) * (1 + fields(count));
            if (next > size) break;
            length = next;
            ++count;
        }
        return count;
    }
    std::string line;
    while (count < limit && std::getline(in, line) && !in.eof()) {
        if (std::count(line.begin(), line.end(), '\t') != fields(count)) break;
        length += long(line.size()) + 1;
        ++count;
    }
    return count;
}

/// Cuts path to length bytes when it is longer; false when that failed.
bool cutFile(const std::string& path, long length) {
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) return true;
    in.seekg(0, std::ios::end);
    const long size = long(in.tellg());
    in.close();
    if (size <= length) return true;
    if (resultsDirectory::cut(path, length)) return true;
    std::cout << "WARNING: Cannot remove the incomplete records at the end of " << path << "."
              << std::endl;
    return false;
}

/// A time as the console shows it (the stream's default formatting).
std::string timeText(double t) {
    std::ostringstream text;
    text << t;
    return text.str();
}

/// Doubles to carry over into a binary file; the open operations count in int.
int carriedCount(long count, const std::string& path) {
    if (count > long(std::numeric_limits<int>::max()))
        printer::fatalError("Cannot restart from " + path + ": the records to carry over hold " +
                            std::to_string(count) + " values, more than one run can copy.");
    return int(count);
}

[[noreturn]] void cannotRead(const std::string& what, const std::string& path) {
    printer::fatalError("Cannot read " + what + " of " + path + ". The result files do not " +
                        "hold it completely; nothing was read into the cable.");
}

} // namespace

// ---------------------------------------------------------------------------
// Opening and writing
// ---------------------------------------------------------------------------

void cable::printOpen(reader& in, int L, char mode) {
    printOpen(in, L, mode, std::nan(""));
}

void cable::printOpen(reader& in, int L, char mode, double recordTime) {
    std::fstream* points[6] = {&m_positionFile, &m_velocityFile, &m_tangentFile,
                               &m_tensionFile,  &m_strainFile,   &m_strainRateFile};
    if (m_printMode < 0) return; // channels only: no files of the cable
    const std::string meshLine = in.openFile(m_meshFile, m_cableName + "_mesh", mode, L);
    reserveRecord();
    m_meshWritten = false;
    if (mode != 'a' && mode != 'c') {
        if (m_binary)
            in.openBinFile(m_stateFile, m_cableName, mode, 0);
        else
            in.openFile(m_stateFile, m_cableName, mode, L);
        if (m_printMode != 1) return;
        for (int f = 0; f < 6; ++f) {
            if (m_binary)
                in.openBinFile(*points[f], m_cableName + pointSuffixes[f], mode, 0);
            else
                in.openFile(*points[f], m_cableName + pointSuffixes[f], mode, L);
        }
        return;
    }

    // Restart from record L of the source: the mesh of record L first, since it fixes
    // the size of the state record.
    const std::string source =
        (mode == 'a' ? in.outputname() : in.sourcename()) + "/" + m_cableName;
    if (L < 1) cannotRead("record " + std::to_string(L), source + ".dat");
    restoreMesh(meshLine, source + "_mesh.dat");
    m_meshFile.flush();
    const recordSizes sizes = readSizes(m_meshFile, m_adaptivity != 0);
    if (sizes.limit() < L)
        cannotRead("the mesh of record " + std::to_string(L), source + "_mesh.dat");
    const int d = m_state.m_dim;
    const int a = m_numLib.m_qPointsAdded;
    long sumN = 0, sumQ = 0;
    for (int r = 0; r < L; ++r) {
        sumN += sizes.modes(r);
        sumQ += sizes.points(r, a);
    }

    double t = 0.0;
    if (m_binary) {
        const long count = 4L * d * sumN + L;
        in.openBinFile(m_stateFile, m_cableName, mode, carriedCount(count, source + ".dat"));
        t = readRecordAt(long(sizeof(double)) * (count - 4L * d * m_state.m_nModes - 1),
                         source + ".dat", "record " + std::to_string(L));
    } else {
        in.openFile(m_stateFile, m_cableName, mode, L);
        m_stateFile.clear();
        m_stateFile.seekg(0, std::ios::beg);
        reader::skipForward(m_stateFile, L - 1);
        t = readRecordAt(long(m_stateFile.tellg()), source + ".dat", "record " + std::to_string(L));
    }
    if (std::isfinite(recordTime) &&
        std::fabs(t - recordTime) > 1e-8 * std::max(1.0, std::fabs(recordTime)))
        printer::fatalError("Record " + std::to_string(L) + " of " + source + ".dat holds time " +
                            timeText(t) + ", but line " + std::to_string(L) +
                            " of the time file holds " + timeText(recordTime) +
                            ". The result files do not belong together.");
    // reloadNext continues after record L.
    m_meshFile.clear();
    m_meshFile.seekg(0, std::ios::beg);
    reader::skipForward(m_meshFile, m_adaptivity != 0 ? L : 0);
    m_meshReadPosition = m_meshFile.tellg();
    toEnd(m_meshFile);
    m_meshWritten = m_meshFile.tellg() > std::streampos(0);
    toEnd(m_stateFile);
    reserveRecord();

    if (m_printMode != 1) return;
    for (int f = 0; f < 6; ++f) {
        const std::string name = m_cableName + pointSuffixes[f];
        if (m_binary)
            in.openBinFile(*points[f], name, mode,
                           carriedCount(pointComponents(f, d) * sumQ + L, source + ".dat"));
        else
            in.openFile(*points[f], name, mode, L);
    }
}

void cable::reserveRecord() {
    // For the largest mesh the arrays of the cable hold (they grow with an
    // adaptive mesh, and this with them), so that printing never allocates.
    const std::size_t modes = std::max(m_tensionModes.size(), std::size_t(m_state.m_blockSize));
    const std::size_t points =
        std::max(m_nodal.size() / 3, std::size_t(m_state.m_dim) * std::size_t(m_state.m_nQuad));
    const std::size_t values = 1 + std::max(4 * modes, points);
    m_record.reserve(values * (m_binary ? sizeof(double) : recordBuffer::maxNumberLength + 1));
}

void cable::endForce(int end, double* F) {
    // vertexForces gives the end's flux force (side x tension); the line pulls
    // its end point the other way.
    double values[6];
    vertexForces(end == 0 ? m_startVertex : m_endVertex, values);
    for (int c = 0; c < m_state.m_dim; ++c)
        F[c] = 0.0 - values[c]; // no -0 in the files
}

void cable::print(double t) {
    if (m_printMode < 0) return;
    // Each record is assembled in m_record and reaches its file in one write.
    m_state.print(m_record, t, m_binary);
    m_record.writeTo(m_stateFile);

    // A fixed mesh is written once, when the mesh file is still empty.
    const bool physical = m_isDimensional != 0;
    const double Ls = physical ? 1.0 : m_scales.m_lengthScale;
    if (m_adaptivity != 0 || !m_meshWritten) {
        m_meshFile << t << '\t' << m_state.m_nElements << '\t' << m_state.m_nModes << '\t'
                   << m_state.m_dx0 * Ls;
        for (const element& e : m_state.m_elements)
            e.print(m_meshFile);
        // Lengths that the levels do not give follow the levels, in metres, to the last
        // digit, so that a restart runs on the same mesh.
        if (meshIsGraded()) {
            const std::streamsize precision = m_meshFile.precision(17);
            for (const element& e : m_state.m_elements)
                m_meshFile << '\t' << e.m_deltax * Ls;
            m_meshFile.precision(precision);
        }
        m_meshFile << '\n';
        m_meshFile.flush();
        m_meshWritten = true;
    }

    if (m_printMode != 1) return;
    // The point fields are those of the last evaluation; values in cable units
    // are scaled to physical ones (unit scales while the cable is physical).
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const double Fs = physical ? 1.0 : m_scales.m_forceScale;
    const double cs = physical ? 1.0 : m_scales.m_velocityScale;
    const double tau = physical ? 1.0 : m_scales.m_timeScale;
    writeRecord(m_positionFile, m_record, m_binary, d * nq, t, Ls, m_nodal.data());
    writeRecord(m_velocityFile, m_record, m_binary, d * nq, t, cs / m_gamma0,
                m_nodal.data() + 2 * d * nq);
    writeRecord(m_tangentFile, m_record, m_binary, d * nq, t, 1.0, m_tangent.data());
    bwdTrans(m_numLib, m_state.m_elements, d, m_work1.data(), m_tensionModes.data());
    writeRecord(m_tensionFile, m_record, m_binary, d * nq, t, Fs, m_work1.data());
    writeRecord(m_strainFile, m_record, m_binary, nq, t, 1.0, m_strain.data());
    writeRecord(m_strainRateFile, m_record, m_binary, nq, t, 1.0 / tau, m_strainRate.data());
}

void cable::printClose() {
    m_stateFile.close();
    m_meshFile.close();
    if (m_printMode != 1) return;
    m_positionFile.close();
    m_velocityFile.close();
    m_tangentFile.close();
    m_tensionFile.close();
    m_strainFile.close();
    m_strainRateFile.close();
}

bool cable::printSPlot(const std::string& directory) {
    std::ofstream out;
    resultsDirectory::open(out, directory + "/" + m_cableName + "_sPlot.dat",
                           std::ios::out | std::ios::trunc);
    if (m_adaptivity == 0) {
        const double Ls = m_isDimensional ? 1.0 : m_scales.m_lengthScale;
        out << 0;
        for (double s : sPlot())
            out << '\t' << s * Ls;
        out << '\n';
    } else {
        // One line per mesh of the mesh file; its lengths are physical.
        std::ifstream mesh(directory + "/" + m_cableName + "_mesh.dat");
        std::vector<element> elements;
        std::string line;
        while (std::getline(mesh, line)) {
            double t = 0.0;
            int nel = 0, N = 0;
            if (!cableState::parseMeshLine(line, m_numLib.m_qPointsAdded, elements, t, nel, N))
                continue;
            out << t;
            for (double s : sPlot(m_numLib, elements))
                out << '\t' << s;
            out << '\n';
        }
    }
    out.close();
    return !out.fail();
}

// ---------------------------------------------------------------------------
// Complete records, cutting and cleaning
// ---------------------------------------------------------------------------

std::string cable::failedResultFile() const {
    // Same order as resultFileNames.
    const std::fstream* files[8] = {&m_stateFile,    &m_meshFile,      &m_positionFile,
                                    &m_velocityFile, &m_tangentFile,   &m_tensionFile,
                                    &m_strainFile,   &m_strainRateFile};
    // The names are built only for a failed file: printing allocates nothing.
    const std::size_t count = m_printMode == 1 ? 8 : (m_printMode == 0 ? 2 : 0);
    for (std::size_t f = 0; f < count; ++f)
        if (!files[f]->good()) return resultFileNames()[f];
    return std::string();
}

std::vector<std::string> cable::resultFileNames() const {
    if (m_printMode < 0) return {};
    std::vector<std::string> names{m_cableName + ".dat", m_cableName + "_mesh.dat"};
    if (m_printMode == 1)
        for (const char* suffix : pointSuffixes)
            names.push_back(m_cableName + suffix + ".dat");
    return names;
}

int cable::scanRecords(const std::string& directory, int limit, std::string& shortest,
                       std::vector<long>& lengths) const {
    const std::string base = directory + "/" + m_cableName;
    std::ifstream meshFile(base + "_mesh.dat", std::ios::in | std::ios::binary);
    const recordSizes sizes = readSizes(meshFile, m_adaptivity != 0);
    const int d = m_state.m_dim;
    const int a = m_numLib.m_qPointsAdded;
    const std::vector<std::string> names = resultFileNames();
    lengths.assign(names.size(), -1); // -1: the file is not cut (a fixed mesh's single line)

    int count = std::min(limit, sizes.limit());
    shortest = base + "_mesh.dat";
    if (sizes.perRecord) {
        long bytes = 0;
        std::string line;
        meshFile.clear();
        meshFile.seekg(0, std::ios::beg);
        for (int r = 0; r < count && std::getline(meshFile, line); ++r)
            bytes += long(line.size()) + 1;
        lengths[1] = bytes;
    }
    for (std::size_t f = 0; f < names.size(); ++f) {
        if (f == 1) continue;
        const std::string path = directory + "/" + names[f];
        const int c = f == 0 ? 4 * d : pointComponents(int(f) - 2, d);
        const int n = completeRecords(
            path, m_binary, std::min(limit, sizes.limit()),
            [&](int r) { return f == 0 ? c * sizes.modes(r) : c * sizes.points(r, a); },
            lengths[f]);
        if (n < count) {
            count = n;
            shortest = path;
        }
    }
    return count;
}

int cable::countRecords(const std::string& directory, std::string& shortest) const {
    std::vector<long> lengths;
    return scanRecords(directory, 1 << 30, shortest, lengths);
}

bool cable::cutRecords(const std::string& directory, int n) {
    std::string shortest;
    std::vector<long> lengths;
    if (scanRecords(directory, n, shortest, lengths) < n) {
        std::cout << "WARNING: " << shortest << " holds fewer than " << n
                  << " complete records; nothing was cut." << std::endl;
        return false;
    }
    const std::vector<std::string> names = resultFileNames();
    bool ok = true;
    for (std::size_t f = 0; f < names.size(); ++f)
        if (lengths[f] >= 0) ok = cutFile(directory + "/" + names[f], lengths[f]) && ok;
    return ok;
}

bool cable::writeCleanCopies(const std::string& directory, const std::vector<bool>& keep,
                             std::vector<std::string>& copies) {
    if (m_printMode < 0) return true; // channels only: the cable has no files
    std::cout << "Cleaning files of cable : " << m_cableName << " ... " << std::endl;
    printClose();
    const int n = int(keep.size());
    const std::vector<std::string> names = resultFileNames();
    bool ok = true;
    auto add = [&](const std::string& name, bool written) {
        if (written)
            copies.push_back(name);
        else
            ok = false;
    };
    if (!m_binary) {
        for (std::size_t f = 0; f < names.size() && ok; ++f) {
            // A fixed mesh has one line for all records; it is kept whatever records go.
            if (f == 1 && m_adaptivity == 0) continue;
            add(names[f], printer::writeCausalCopy(names[f], directory, keep));
        }
        return ok;
    }
    std::ifstream meshFile(directory + "/" + m_cableName + "_mesh.dat",
                           std::ios::in | std::ios::binary);
    const recordSizes sizes = readSizes(meshFile, m_adaptivity != 0);
    if (sizes.limit() < n) {
        std::cout << "WARNING: The mesh file " << directory << "/" << m_cableName
                  << "_mesh.dat does not describe all " << n
                  << " records. The files of the cable were left unchanged." << std::endl;
        return false;
    }
    const int d = m_state.m_dim;
    const int a = m_numLib.m_qPointsAdded;
    std::vector<int> stateSizes(n), vectorSizes(n), scalarSizes(n);
    for (int r = 0; r < n; ++r) {
        stateSizes[r] = 4 * d * sizes.modes(r) + 1;
        vectorSizes[r] = d * sizes.points(r, a) + 1;
        scalarSizes[r] = sizes.points(r, a) + 1;
    }
    add(names[0], printer::writeBinCausalCopy(names[0], directory, n, keep, stateSizes));
    if (ok && m_adaptivity != 0) add(names[1], printer::writeCausalCopy(names[1], directory, keep));
    for (std::size_t f = 2; f < names.size() && ok; ++f) {
        const std::vector<int>& s = pointComponents(int(f) - 2, d) == 1 ? scalarSizes : vectorSizes;
        add(names[f], printer::writeBinCausalCopy(names[f], directory, n, keep, s));
    }
    return ok;
}

bool cable::printCloseAndClean(const std::string& directory, const std::vector<bool>& keep) {
    if (m_printMode < 0) return true;
    std::vector<std::string> copies;
    bool ok = writeCleanCopies(directory, keep, copies);
    // All files of the cable or none: their records stay in step with each other.
    for (const std::string& name : copies) {
        if (ok)
            ok = printer::replaceByCausalCopy(name, directory);
        else
            printer::discardCausalCopy(name, directory);
    }
    if (m_printMode == 1) printSPlot(directory);
    return ok;
}

// ---------------------------------------------------------------------------
// Reading back
// ---------------------------------------------------------------------------

void cable::restoreMesh(const std::string& line, const std::string& path) {
    int nel = 0, N = 0;
    if (!completeMeshLine(line, nel, N)) cannotRead("a complete mesh line", path);
    std::vector<element> elements;
    double t = 0.0;
    cableState::parseMeshLine(line, m_numLib.m_qPointsAdded, elements, t, nel, N);
    int modes = 0;
    for (const element& e : elements) {
        if (e.m_polyOrder < 0 || e.m_polyOrder > m_numLib.m_pMax)
            printer::fatalError("The mesh line of " + path + " at time " + timeText(t) +
                                " holds an element of order " + std::to_string(e.m_polyOrder) +
                                "; the order library holds orders 0 to " +
                                std::to_string(m_numLib.m_pMax) + ".");
        modes += e.m_polyOrder + 1;
    }
    if (modes != N)
        printer::fatalError("The mesh line of " + path + " at time " + timeText(t) + " announces " +
                            std::to_string(N) + " modes, its elements hold " +
                            std::to_string(modes) + ".");
    m_state.readMesh(line, m_numLib.m_qPointsAdded);
    // The mesh line holds physical lengths.
    std::istringstream fields(line);
    double time = 0.0, dx0 = 0.0;
    fields >> time >> nel >> N >> dx0;
    m_state.m_dx0 = dx0;
    if (!m_isDimensional) {
        m_state.m_dx0 /= m_scales.m_lengthScale;
        for (element& e : m_state.m_elements)
            e.m_deltax /= m_scales.m_lengthScale;
    }
    fitArraysToMesh();
}

double cable::readRecordAt(long position, const std::string& path, const std::string& what) {
    if (position < 0) cannotRead(what, path);
    m_stateFile.flush();
    m_stateFile.clear();
    const int values = m_state.m_size + m_state.m_blockSize;
    double t = 0.0;
    if (m_binary) {
        m_stateFile.seekg(0, std::ios::end);
        const long size = long(m_stateFile.tellg());
        if (size < position + long(sizeof(double)) * (1 + values)) cannotRead(what, path);
        m_stateFile.seekg(position);
        t = m_state.readModes(m_stateFile, true);
        if (!m_stateFile) cannotRead(what, path);
    } else {
        m_stateFile.seekg(position);
        std::string line;
        std::getline(m_stateFile, line);
        // A line cut short by a stopped run has no line end or too few fields.
        if (m_stateFile.eof() || !m_stateFile ||
            std::count(line.begin(), line.end(), '\t') != values)
            cannotRead(what, path);
        std::istringstream text(line);
        t = m_state.readModes(text, false);
    }
    m_stateReadPosition = m_stateFile.tellg();
    toEnd(m_stateFile);
    return t;
}

double cable::reload(int L) {
    const std::string base = m_cableName; // file names for the messages
    if (L < 1) cannotRead("record " + std::to_string(L), base + ".dat");
    if (m_adaptivity != 0) {
        m_meshFile.flush();
        m_meshFile.clear();
        m_meshFile.seekg(0, std::ios::beg);
        reader::skipForward(m_meshFile, L - 1);
        std::string line;
        std::getline(m_meshFile, line);
        m_meshReadPosition = m_meshFile.tellg();
        restoreMesh(line, base + "_mesh.dat");
    }
    m_meshFile.flush();
    const recordSizes sizes = readSizes(m_meshFile, m_adaptivity != 0);
    if (sizes.limit() < L)
        cannotRead("the mesh of record " + std::to_string(L), base + "_mesh.dat");
    const int d = m_state.m_dim;
    if (!m_binary) {
        m_stateFile.flush();
        m_stateFile.clear();
        m_stateFile.seekg(0, std::ios::beg);
        reader::skipForward(m_stateFile, L - 1);
        return readRecordAt(long(m_stateFile.tellg()), base + ".dat",
                            "record " + std::to_string(L));
    }
    long before = 0; // doubles of the records before L
    for (int r = 0; r < L - 1; ++r)
        before += 1 + 4L * d * sizes.modes(r);
    return readRecordAt(long(sizeof(double)) * before, base + ".dat",
                        "record " + std::to_string(L));
}

double cable::reloadNext() {
    const std::string base = m_cableName;
    if (m_adaptivity != 0) {
        m_meshFile.flush();
        m_meshFile.clear();
        m_meshFile.seekg(m_meshReadPosition);
        std::string line;
        std::getline(m_meshFile, line);
        if (m_meshFile.eof() || !m_meshFile) cannotRead("the next mesh line", base + "_mesh.dat");
        m_meshReadPosition = m_meshFile.tellg();
        toEnd(m_meshFile);
        restoreMesh(line, base + "_mesh.dat");
    }
    return readRecordAt(long(m_stateReadPosition), base + ".dat", "the next record");
}
