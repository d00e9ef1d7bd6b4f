#include "system/channelOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "bodies/dynamicRigidBody.h"
#include "cable/cable.h"
#include "io/printer.h"
#include "io/reader.h"
#include "io/resultsDirectory.h"
#include "numerics/numLib.h"

printModeSetting printModeSetting::read(std::istream& input) {
    const std::string word = reader::read(input, "print.mode", "full");
    printModeSetting s;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    const bool integer = !word.empty() && end && *end == '\0';
    if (word == "full" || (integer && number == 1)) {
        s.fields = 1;
    } else if (integer) { // any other number: state and mesh files only
        s.fields = 0;
    } else if (word == "channels") {
        s.fields = -1;
        s.channels = true;
    } else if (word == "both") {
        s.fields = 1;
        s.channels = true;
    } else {
        printer::fatalError(
            "print.mode = " + word +
            " is not one of full (or 1: every field file), 0 (or another "
            "number: state and mesh files only), channels (channels.csv only) or both (every field "
            "file and channels.csv).");
    }
    return s;
}

std::vector<std::string>
channelOutput::columns(const std::vector<cable*>& cables,
                       const std::vector<dynamicRigidBody*>& bodies) const {
    static const char* const axes[3] = {"x", "y", "z"};
    std::vector<std::string> names{"time"};
    for (const cable* line : cables) {
        const int d = line->m_state.m_dim;
        for (const char* end : {"start", "end"}) {
            const std::string prefix = line->m_cableName + "." + end + ".";
            // Components in the order of the placement (d = 2: x, z; d = 1: x).
            for (int c = 0; c < d; ++c)
                names.push_back(prefix + "F" + axes[d == 3 ? c : (d == 2 ? 2 * c : 0)]);
            names.push_back(prefix + "T");
        }
    }
    for (const dynamicRigidBody* body : bodies)
        for (const char* v : {"x", "y", "z", "qw", "qx", "qy", "qz"})
            names.push_back(body->m_name + "." + v);
    for (const linePoint& p : m_points) {
        std::ostringstream prefix;
        prefix << p.line->m_cableName << ".s" << p.s << ".";
        const int d = p.line->m_state.m_dim;
        for (int c = 0; c < d; ++c)
            names.push_back(prefix.str() + axes[d == 3 ? c : (d == 2 ? 2 * c : 0)]);
        names.push_back(prefix.str() + "T");
    }
    return names;
}

void channelOutput::readPoints(std::istream& input, const std::vector<cable*>& cables) {
    m_points.clear();
    for (const cable* line : cables) {
        const std::string key = line->m_key + ".channelPoints";
        std::vector<double> arcs;
        if (!reader::read(input, key, arcs) || arcs.empty()) continue;
        if (line->m_adaptivity != 0)
            printer::fatalError(key + ": points along a line need a fixed mesh, but " +
                                line->m_key + " is adaptive.");
        const double Ls = line->m_isDimensional ? 1.0 : line->m_scales.m_lengthScale;
        const numLib& lib = line->m_numLib;
        const std::vector<element>& elements = line->m_state.m_elements;
        double total = 0.0;
        for (const element& e : elements)
            total += e.m_deltax * Ls;
        for (double s : arcs) {
            if (!(s >= 0.0 && s <= total * (1.0 + 1e-12))) {
                std::ostringstream message;
                message << key << " = " << s << " lies off the line: the arc length must be "
                        << "from 0 to its length " << total << " m.";
                printer::fatalError(message.str());
            }
            // The element holding s (the last one for its end) and the local coordinate.
            double start = 0.0;
            int first = 0;
            std::size_t e = 0;
            for (; e + 1 < elements.size() && s > start + elements[e].m_deltax * Ls; ++e) {
                start += elements[e].m_deltax * Ls;
                first += elements[e].m_polyOrder + 1;
            }
            const int P = elements[e].m_polyOrder;
            const double xi = std::min(
                1.0, std::max(-1.0, 2.0 * (s - start) / (elements[e].m_deltax * Ls) - 1.0));
            linePoint p{line, s, first, P, {}};
            p.phi = lib.m_bases[P].getVandermonde(P == 0 ? 0 : lib.m_pType, {xi});
            m_points.push_back(p);
        }
    }
}

namespace {

// The first count lines of a text file (fewer when it is shorter); empty when it cannot be read.
std::vector<std::string> firstLines(const std::string& path, int count) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (int(lines.size()) < count && std::getline(in, line) && !in.eof())
        lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& names) {
    std::string header;
    for (std::size_t i = 0; i < names.size(); ++i)
        header += (i ? "," : "") + names[i];
    return header;
}

} // namespace

void channelOutput::open(const std::string& directory, const std::string& sourceDirectory,
                         char mode, int L, const std::vector<cable*>& cables,
                         const std::vector<dynamicRigidBody*>& bodies) {
    m_cables = cables;
    m_bodies = bodies;
    m_directory = directory;
    const std::string header = joined(columns(cables, bodies));
    m_values.assign(columns(cables, bodies).size(), 0.0);
    m_record.reserve(m_values.size() * (recordBuffer::maxNumberLength + 1) + 1);
    // Per-object texts sized for their columns once, so formatting allocates nothing.
    // readPoints keeps the points in cable order: those of cable c follow those of c - 1.
    const std::size_t number = recordBuffer::maxNumberLength + 1;
    m_pointBegins.assign(cables.size() + 1, 0);
    m_endTexts = std::vector<columnText>(cables.size());
    m_pointTexts = std::vector<columnText>(cables.size());
    m_bodyTexts = std::vector<columnText>(bodies.size());
    std::size_t p = 0;
    for (std::size_t c = 0; c < cables.size(); ++c) {
        const std::size_t d = std::size_t(cables[c]->m_state.m_dim);
        m_pointBegins[c] = int(p);
        while (p < m_points.size() && m_points[p].line == cables[c])
            ++p;
        m_endTexts[c].m_text.reserve(2 * (d + 1) * number);
        m_pointTexts[c].m_text.reserve(std::size_t(int(p) - m_pointBegins[c]) * (d + 1) * number);
    }
    m_pointBegins[cables.size()] = int(p);
    for (columnText& text : m_bodyTexts)
        text.m_text.reserve(7 * number);

    // A restart keeps the records up to the restart record (read before the
    // file is created, since the source may be this very file).
    std::vector<std::string> kept;
    if (mode == 'a' || mode == 'c') {
        // The time of the restart record (record L of the time file).
        const std::vector<std::string> times = firstLines(sourceDirectory + "/time.dat", L);
        const bool knownTime = L > 0 && int(times.size()) == L;
        const double restartTime = knownTime ? std::strtod(times.back().c_str(), nullptr) : 0.0;
        // In place every record of the time file stays (the cleaning at the end
        // removes the ones computed again); a copy takes the first L.
        if (mode == 'a') L = int(firstLines(directory + "/time.dat", 1 << 30).size());
        kept = firstLines(sourceDirectory + "/" + fileName, L + 1);
        if (!kept.empty() && kept.front() != header) {
            std::cout << "WARNING: " << sourceDirectory << "/" << fileName
                      << " has other columns than this run; " << path()
                      << " starts again with the records of this run." << std::endl;
            kept.clear();
        }
        // A channel file that began later than the time file (channels were
        // switched on by a restart) holds fewer records than it: counted lines
        // reach past the restart record, into records that this run computes
        // again, and the cleaning at close cannot line it up. It keeps only the
        // records up to the restart time.
        if (knownTime && int(kept.size()) < L + 1) {
            while (kept.size() > 1 && std::strtod(kept.back().c_str(), nullptr) > restartTime)
                kept.pop_back();
            // Each time once (a run stopped before its cleaning may have left repeats).
            m_trimmed = true;
            for (std::size_t k = 2; k < kept.size(); ++k)
                m_trimmed = m_trimmed && std::strtod(kept[k].c_str(), nullptr) >
                                             std::strtod(kept[k - 1].c_str(), nullptr);
        }
    }
    resultsDirectory::open(m_file, path(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_file.is_open()) printer::fatalError("Cannot create the channel file " + path() + ".");
    if (kept.empty()) kept.push_back(header);
    // Records line up with the time file only when every earlier record was carried over.
    m_aligned = mode == 't' || int(kept.size()) == L + 1;
    std::string text;
    for (const std::string& line : kept)
        text += line + "\n";
    m_file << text;
    m_file.flush();
}

bool channelOutput::print(double t) {
    if (!m_file.is_open()) return true;
    for (std::size_t c = 0; c < m_cables.size(); ++c)
        formatCable(int(c));
    for (std::size_t b = 0; b < m_bodies.size(); ++b)
        formatBody(int(b));
    return printFormatted(t);
}

void channelOutput::formatCable(int c) {
    if (!m_file.is_open()) return;
    cable& line = *m_cables[std::size_t(c)];
    const int d = line.m_state.m_dim;
    double v[8]; // d + 1 values per end, d <= 3
    double* e = v;
    for (int end = 0; end < 2; ++end) {
        line.endForce(end, e);
        double T2 = 0.0;
        for (int k = 0; k < d; ++k)
            T2 += e[k] * e[k];
        e[d] = std::sqrt(T2);
        e += d + 1;
    }
    recordBuffer& ends = m_endTexts[std::size_t(c)].m_text;
    ends.clear();
    ends.addNumbers(2 * (d + 1), v, 1.0, ',');
    // Points along the line: position (modes of the state) and tension (modes of the
    // last evaluation) at the point, in physical units.
    recordBuffer& points = m_pointTexts[std::size_t(c)].m_text;
    points.clear();
    const int N = line.m_state.m_nModes;
    const bool physical = line.m_isDimensional != 0;
    const double Ls = physical ? 1.0 : line.m_scales.m_lengthScale;
    const double Fs = physical ? 1.0 : line.m_scales.m_forceScale;
    const double* r = line.m_state.m_q[line.m_state.m_k];
    const double* T = line.m_tensionModes.data();
    for (int i = m_pointBegins[std::size_t(c)]; i < m_pointBegins[std::size_t(c) + 1]; ++i) {
        const linePoint& p = m_points[std::size_t(i)];
        double T2 = 0.0;
        for (int k = 0; k < d; ++k) {
            double x = 0.0, f = 0.0;
            for (int m = 0; m <= p.order; ++m) {
                x += p.phi[m] * r[k * N + p.firstMode + m];
                f += p.phi[m] * T[k * N + p.firstMode + m];
            }
            v[k] = x * Ls;
            T2 += f * Fs * f * Fs;
        }
        v[d] = std::sqrt(T2);
        points.addNumbers(d + 1, v, 1.0, ',');
    }
}

void channelOutput::formatBody(int b) {
    if (!m_file.is_open()) return;
    const dynamicRigidBody& body = *m_bodies[std::size_t(b)];
    recordBuffer& text = m_bodyTexts[std::size_t(b)].m_text;
    text.clear();
    text.addNumbers(7, body.m_state.m_q[body.m_state.m_k], 1.0, ',');
}

bool channelOutput::printFormatted(double t) {
    if (!m_file.is_open()) return true;
    // Columns: the time, every cable's ends, every body, every cable's points.
    m_record.addNumber(t);
    for (const columnText& c : m_endTexts)
        m_record.addText(c.m_text.data(), c.m_text.size());
    for (const columnText& b : m_bodyTexts)
        m_record.addText(b.m_text.data(), b.m_text.size());
    for (const columnText& c : m_pointTexts)
        m_record.addText(c.m_text.data(), c.m_text.size());
    m_record.addChar('\n');
    return m_record.writeTo(m_file);
}

void channelOutput::close() {
    if (m_file.is_open()) m_file.close();
}

bool channelOutput::closeAndClean(const std::vector<bool>& keep) {
    if (!m_file.is_open()) return true;
    close();
    if (!m_aligned) {
        // Cut at the restart time when opened, it holds each time once already.
        if (m_trimmed) return true;
        std::cout << "WARNING: " << path() << " does not hold the records before the restart; "
                  << "its repeated records were not removed." << std::endl;
        return false;
    }
    std::vector<bool> lines{true}; // the header
    lines.insert(lines.end(), keep.begin(), keep.end());
    return printer::makeCausal(fileName, m_directory, lines);
}
