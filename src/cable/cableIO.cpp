// Result files of a cable: the state file (modal unknowns in the cable's
// internal units, enough to restart), the mesh file (always text) and six
// point-wise files of physical fields at the quadrature points.

#include <fstream>
#include <sstream>

#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"
#include "numerics/numLib.h"

namespace {

/// One record of n values scaled by s: raw doubles or a text line. scratch
/// (n values, may be values itself) receives the scaled values of a binary record.
void writeRecord(std::ostream& out, bool binary, int n, double t, double s, const double* values,
                 double* scratch) {
    if (!binary) {
        printer::printLine(out, n, t, s, values);
        return;
    }
    printer::writeDoubles(out, 1, &t);
    if (s == 1.0) {
        printer::writeDoubles(out, n, values);
        return;
    }
    for (int i = 0; i < n; ++i)
        scratch[i] = values[i] * s;
    printer::writeDoubles(out, n, scratch);
}

[[noreturn]] void notAvailable(const std::string& what, const std::string& name) {
    printer::fatalError(what + " of the result files of cable " + name +
                        " is not available in this version.");
}

} // namespace

void cable::printOpen(reader& in, int L, char mode) {
    if (mode == 'a' || mode == 'c')
        notAvailable(std::string("Restarting (open mode ") + mode + ")", m_cableName);
    in.openFile(m_meshFile, m_cableName + "_mesh", mode, L);
    if (m_binary)
        in.openBinFile(m_stateFile, m_cableName, mode, 0);
    else
        in.openFile(m_stateFile, m_cableName, mode, L);
    if (m_printMode != 1) return;
    struct pointFile {
        std::fstream& stream;
        const char* suffix;
    };
    const pointFile files[] = {{m_positionFile, "_position"}, {m_velocityFile, "_velocity"},
                               {m_tangentFile, "_tangent"},   {m_tensionFile, "_tension"},
                               {m_strainFile, "_strain"},     {m_strainRateFile, "_strainRate"}};
    for (const pointFile& f : files) {
        if (m_binary)
            in.openBinFile(f.stream, m_cableName + f.suffix, mode, 0);
        else
            in.openFile(f.stream, m_cableName + f.suffix, mode, L);
    }
}

void cable::print(double t) {
    m_state.print(m_stateFile, t, m_binary);
    m_stateFile.flush();

    // A fixed mesh is written once, when the mesh file is still empty.
    const bool physical = m_isDimensional != 0;
    const double Ls = physical ? 1.0 : m_scales.m_lengthScale;
    if (m_adaptivity != 0 || m_meshFile.tellp() == std::streampos(0)) {
        m_meshFile << t << '\t' << m_state.m_nElements << '\t' << m_state.m_nModes << '\t'
                   << m_state.m_dx0 * Ls;
        for (const element& e : m_state.m_elements)
            e.print(m_meshFile);
        m_meshFile << '\n';
        m_meshFile.flush();
    }

    if (m_printMode != 1) return;
    // The point fields are those of the last evaluation; values in cable units
    // are scaled to physical ones (unit scales while the cable is physical).
    const int d = m_state.m_dim;
    const int nq = m_state.m_nQuad;
    const double Fs = physical ? 1.0 : m_scales.m_forceScale;
    const double cs = physical ? 1.0 : m_scales.m_velocityScale;
    const double tau = physical ? 1.0 : m_scales.m_timeScale;
    writeRecord(m_positionFile, m_binary, d * nq, t, Ls, m_nodal.data(), m_work2.data());
    writeRecord(m_velocityFile, m_binary, d * nq, t, cs / m_gamma0, m_nodal.data() + 2 * d * nq,
                m_work2.data());
    writeRecord(m_tangentFile, m_binary, d * nq, t, 1.0, m_tangent.data(), m_work2.data());
    bwdTrans(m_numLib, m_state.m_elements, d, m_work1.data(), m_tensionModes.data());
    writeRecord(m_tensionFile, m_binary, d * nq, t, Fs, m_work1.data(), m_work1.data());
    writeRecord(m_strainFile, m_binary, nq, t, 1.0, m_strain.data(), m_work3.data());
    writeRecord(m_strainRateFile, m_binary, nq, t, 1.0 / tau, m_strainRate.data(), m_work3.data());
    m_positionFile.flush();
    m_velocityFile.flush();
    m_tangentFile.flush();
    m_tensionFile.flush();
    m_strainFile.flush();
    m_strainRateFile.flush();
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

void cable::printSPlot(const std::string& directory) {
    std::ofstream out(directory + "/" + m_cableName + "_sPlot.dat", std::ios::trunc);
    if (m_adaptivity == 0) {
        const double Ls = m_isDimensional ? 1.0 : m_scales.m_lengthScale;
        out << 0;
        for (double s : sPlot())
            out << '\t' << s * Ls;
        out << '\n';
        return;
    }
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

void cable::printCloseAndClean(const std::string&, const std::vector<bool>&) {
    notAvailable("Cleaning", m_cableName);
}

double cable::reload(int) {
    notAvailable("Re-reading", m_cableName);
}

double cable::reloadNext() {
    notAvailable("Re-reading", m_cableName);
}
