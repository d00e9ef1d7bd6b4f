/*
 * Keeps a row of running statistics for each line end and each body offset, fills the rows during
 * a run and reports them at the end. The rows are built in a fixed order and the sampling methods
 * compute their row index from it, so the two must change together. At one instant the lines have
 * to be sampled before sampleRest, which advances the shared counters that the line sampling
 * reads. The closing report prints its table before it tries the file, so a failed write loses no
 * results.
 */
#include "system/runSummary.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "bodies/dynamicRigidBody.h"
#include "cable/cable.h"
#include "io/printer.h"
#include "io/resultsDirectory.h"
#include "system/mooringSystem.h"

// n is how many values were counted before this one; 0 seeds the extremes from the value itself,
// so the initial zeros never enter them. The strict comparison keeps the earliest time of a
// repeated maximum: 5, 7, 7 at t = 1, 2, 3 give max 7, timeOfMax 2 and sum 19.
void runSummary::statistic::add(double value, double t, long n) {
    if (n == 0) {
        min = max = value;
        timeOfMax = t;
        sum = 0.0;
    }
    if (value < min) min = value;
    if (value > max) {
        max = value;
        timeOfMax = t;
    }
    sum += value;
}

void runSummary::start(mooringSystem& system, double from) {
    // Minus infinity passes: m_from then stays minus infinity and leaves no instant out.
    if (std::isnan(from) || from == HUGE_VAL)
        printer::fatalBadValue("summary.startTime", from, "a time in s");
    // Notes added before this call are dropped, so addNote has to follow start.
    m_notes.clear();
    m_system = &system;
    m_rows.clear();
    m_samples = 0;
    m_counted = 0;
    // Output instants are sums of steps: one that lands a rounding below the
    // time asked for still counts.
    m_from = from - 1e-9 * std::max(1.0, std::fabs(from));
    for (cable* line : system.m_cables)
        for (int end = 0; end < 2; ++end) {
            const int vertex = end == 0 ? line->m_startVertex : line->m_endVertex;
            m_rows.push_back({line->m_cableName,
                              std::string(end == 0 ? "start" : "end") + " (vertex " +
                                  std::to_string(vertex) + ")",
                              line->m_MBL,
                              {}});
        }
    // The order of the items must match the order of the values in sampleRest; the 0.0 keeps
    // bodies out of utilisation and load warnings.
    for (dynamicRigidBody* body : system.m_bodies)
        for (const char* item : {"offset x", "offset y", "offset z", "horizontal offset"})
            m_rows.push_back({body->m_name, item, 0.0, {}});
    m_bodyStart.assign(3 * system.m_bodies.size(), 0.0);
}

void runSummary::sample(const double& t) {
    if (!m_system) return;
    for (std::size_t c = 0; c < m_system->m_cables.size(); ++c)
        sampleLine(int(c), t);
    sampleRest(t);
}

void runSummary::sampleLine(int c, const double& t) {
    if (!m_system) return;
    const bool counted = t >= m_from;
    cable* line = m_system->m_cables[std::size_t(c)];
    const int d = line->m_state.m_dim;
    double force[6];
    for (int end = 0; end < 2; ++end) {
        line->vertexForces(end == 0 ? line->m_startVertex : line->m_endVertex, force);
        double T = 0.0;
        // The tension is the length of the force vector over the line's d components: 3, 4, 0
        // gives 5.
        for (int k = 0; k < d; ++k)
            T += force[k] * force[k];
        // The line with c = 3 has its start in row 6 and its end in row 7.
        row& r = m_rows[2 * std::size_t(c) + std::size_t(end)];
        T = std::sqrt(T);
        if (m_samples == 0) r.values.first = T;
        if (counted) r.values.add(T, t, m_counted);
        if (m_samples == 0 && r.MBL > 0.0 && r.values.first > r.MBL)
            std::cout << "WARNING: The start tension " << r.values.first << " N at the " << r.item
                      << " of " << r.object << " exceeds its MBL of " << r.MBL << " N."
                      << std::endl;
    }
}

void runSummary::sampleRest(const double& t) {
    if (!m_system) return;
    const bool counted = t >= m_from;
    // Body rows follow the line rows: with two lines, body b = 1 fills rows 8 to 11.
    std::size_t k = 2 * m_system->m_cables.size();
    for (std::size_t b = 0; b < m_system->m_bodies.size(); ++b) {
        const dynamicRigidBody* body = m_system->m_bodies[b];
        const double* x = body->m_state.m_q[body->m_state.m_k];
        double* x0 = &m_bodyStart[3 * b];
        // The first instant sets the reference position, counted or not, so each offset starts at
        // 0.
        if (m_samples == 0)
            for (int c = 0; c < 3; ++c)
                x0[c] = x[c];
        const double dx = x[0] - x0[0], dy = x[1] - x0[1], dz = x[2] - x0[2];
        for (const double v : {dx, dy, dz, std::sqrt(dx * dx + dy * dy)}) {
            row& r = m_rows[k++];
            if (m_samples == 0) r.values.first = v;
            if (counted) r.values.add(v, t, m_counted);
        }
    }
    // The counters move only after the rows have taken this instant: add needs m_counted still at
    // 0 to seed every row, and the start values need m_samples still at 0.
    if (counted) {
        if (m_counted == 0) m_startTime = t;
        m_endTime = t;
        ++m_counted;
    }
    ++m_samples;
}

void runSummary::finish(const std::string& directory) {
    if (!m_system || m_samples == 0) return;
    if (m_counted == 0) {
        std::cout << "WARNING: No output instant at or after summary.startTime: no run summary."
                  << std::endl;
        return;
    }
    std::ostringstream csv;
    csv << std::setprecision(10);
    csv << "object,item,start,min,mean,max,timeOfMax,MBL,utilisation\n";
    std::ostringstream table;
    table << std::setprecision(5);
    table << "Run summary from t = " << m_startTime << " to " << m_endTime << " s over "
          << m_counted << " output instants (tension in N, offsets in m):\n";
    for (const row& r : m_rows) {
        const statistic& s = r.values;
        const double mean = s.mean(m_counted);
        csv << r.object << "," << r.item << "," << s.first << "," << s.min << "," << mean << ","
            << s.max << "," << s.timeOfMax << ",";
        table << "\t" << std::left << std::setw(12) << r.object << std::setw(22) << r.item
              << " start " << std::setw(12) << s.first << " min " << std::setw(12) << s.min
              << " mean " << std::setw(12) << mean << " max " << std::setw(12) << s.max
              << " at t = " << s.timeOfMax;
        if (r.MBL > 0.0) {
            csv << r.MBL << "," << s.max / r.MBL;
            table << "  utilisation " << s.max / r.MBL;
        } else {
            // The comma after timeOfMax is already written, so this one leaves MBL and utilisation
            // empty and the row keeps its nine columns.
            csv << ",";
        }
        csv << "\n";
        table << "\n";
    }
    for (const std::string& note : m_notes)
        table << "\t" << note << "\n";
    std::cout << table.str() << std::flush;
    // Covers counted instants only; a peak before m_from does not show up here.
    for (const row& r : m_rows)
        if (r.MBL > 0.0 && r.values.max > r.MBL)
            std::cout << "WARNING: The largest tension " << r.values.max << " N at the " << r.item
                      << " of " << r.object << " (t = " << r.values.timeOfMax
                      << " s) exceeds its MBL of " << r.MBL << " N." << std::endl;

    const std::string path = directory + "/summary.csv";
    // Like every result file: never written through a link planted in the directory.
    std::ofstream out;
    if (resultsDirectory::tryOpen(out, path, std::ios::out | std::ios::trunc)) {
        out << csv.str();
        // Closing flushes the buffer, so a write that fails only then still shows in the stream
        // state tested below.
        out.close();
    }
    if (!out || !out.good())
        std::cout << "WARNING: Cannot write the run summary " << path
                  << "; it is printed above only." << std::endl;
}
