#pragma once
// Summary of a stand-alone run: for every line end the tension at the start
// (the static tension of the start state) and its minimum, mean and maximum
// over the run with the time of the maximum and, where the line type gives a
// minimum breaking load, the utilisation max / MBL; for every body the mean
// and extreme offsets of its reference point from its start position.
//
// Sampled at every output instant (the records of the result files, the start
// included) from the tension of the last evaluation, as the tension files
// hold it; min, mean and max over the instants from a given time on (so that
// the start transient can be left out), the start value always from the first.
// Sampling allocates nothing; the tables are sized at start.

#include <string>
#include <vector>

class mooringSystem;

class runSummary {
public:
    /// Starts collecting for the lines and bodies of system (nothing is sampled
    /// before); the statistics take the instants at or after time from.
    void start(mooringSystem& system, double from = -1e300);
    /// Adds the values at output instant t; nothing when not started.
    void sample(const double& t);
    /// The same in parts: linesOnWorkers() tells whether sampleLine(c, t) may run for
    /// every line c on the worker that owns it (each writes only the rows of its line;
    /// not for the first instant, which may warn); sampleRest(t) then adds the rest.
    bool linesOnWorkers() const { return m_system && m_samples > 0; }
    void sampleLine(int c, const double& t);
    void sampleRest(const double& t);
    /// Prints the summary and writes it to directory/summary.csv (a warning when the
    /// file cannot be written). Nothing when not started or nothing was sampled.
    void finish(const std::string& directory);

    /// Statistics of one sampled quantity.
    struct statistic {
        double first = 0.0, min = 0.0, max = 0.0, sum = 0.0, timeOfMax = 0.0;
        void add(double value, double t, long n);
        double mean(long n) const { return n > 0 ? sum / n : 0.0; }
    };
    /// One row of the summary: object name, item (line end or offset component),
    /// and the breaking load (0: none).
    struct row {
        std::string object, item;
        double MBL;
        statistic values;
    };

    /// A line of text printed under the table (not written to summary.csv).
    void addNote(const std::string& note) { m_notes.push_back(note); }

    const std::vector<row>& rows() const { return m_rows; }
    /// Output instants in the statistics.
    long samples() const { return m_counted; }
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }

private:
    mooringSystem* m_system = nullptr;
    std::vector<row> m_rows; // two per line (start, end), then four per body
    std::vector<std::string> m_notes;
    std::vector<double> m_bodyStart; // start position of every body, 3 each
    long m_samples = 0;              // all instants sampled
    long m_counted = 0;              // those at or after m_from
    double m_from = -1e300;
    double m_startTime = 0.0, m_endTime = 0.0;
};
