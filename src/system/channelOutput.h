#pragma once
// The channel file "channels.csv" of a results directory: a few quantities per
// output instant in one table with a header line, small enough to be written
// at every output instant of a long run. Columns: the time, then per cable the
// force the line exerts on its start and on its end point (d components and
// the magnitude), then per body its position and orientation quaternion, then
// the position and tension magnitude at named points along the lines.

#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "io/recordBuffer.h"

class cable;
class dynamicRigidBody;
class reader;

/// What a run writes, from the word (or number) of "print.mode".
struct printModeSetting {
    /// Cable field files: 1 all (state, mesh and point files), 0 state and
    /// mesh files only, -1 none (channels only; bodies write no files either).
    int fields = 1;
    bool channels = false;

    /// Reads "print.mode": "full" or 1 (default), 0, "channels", "both"; fatal otherwise.
    static printModeSetting read(std::istream& input);
};

class channelOutput {
public:
    static constexpr const char* fileName = "channels.csv";

    /// Header columns of the given objects and of the points read (time first).
    std::vector<std::string> columns(const std::vector<cable*>& cables,
                                     const std::vector<dynamicRigidBody*>& bodies) const;

    /// Opens directory/channels.csv. A fresh run ('t') writes the header; a
    /// restart keeps the header and the records of the source's file
    /// (sourceDirectory) that the time file keeps: the first L for a copy ('c'),
    /// as many as directory/time.dat holds in place ('a').
    void open(const std::string& directory, const std::string& sourceDirectory, char mode, int L,
              const std::vector<cable*>& cables, const std::vector<dynamicRigidBody*>& bodies);
    /// Reads the points along the lines ("<cable key>.channelPoints": arc lengths [m]
    /// from the start of the unstretched line); fatal for a point off its line or on an
    /// adaptive line. Before open().
    void readPoints(std::istream& input, const std::vector<cable*>& cables);
    bool isOpen() const { return m_file.is_open(); }
    /// One record at time t; false when the file did not take it.
    bool print(double t);
    /// The values of cable c (position in the cables given to open) into its own texts:
    /// its two ends and its points along the line, as print formats them. Each cable's
    /// and each body's texts are its own, so that the workers that own them may format
    /// them at once.
    void formatCable(int c);
    /// The values of body b into its own text.
    void formatBody(int b);
    /// One record at time t from the texts formatted since the last record, in column
    /// order (the same bytes as print); false when the file did not take it.
    bool printFormatted(double t);
    void close();
    /// Closes the file and keeps only the records flagged in keep (one flag per record).
    bool closeAndClean(const std::vector<bool>& keep);

    std::string path() const { return m_directory + "/" + fileName; }

private:
    /// A point of a line: its element's first mode, order and the mode values there.
    struct linePoint {
        const cable* line;
        double s; // arc length [m], as given
        int firstMode;
        int order;
        std::vector<double> phi;
    };
    std::vector<linePoint> m_points;
    /// Points of cable c: [m_pointBegins[c], m_pointBegins[c + 1]) (points are in cable order).
    std::vector<int> m_pointBegins;
    /// The text of one object's columns, on a cache line of its own (formatted by
    /// the worker that owns the object).
    struct alignas(64) columnText {
        recordBuffer m_text;
    };
    std::vector<columnText> m_endTexts, m_pointTexts; // per cable
    std::vector<columnText> m_bodyTexts;
    std::vector<cable*> m_cables;
    std::vector<dynamicRigidBody*> m_bodies;
    std::string m_directory;
    std::ofstream m_file;
    recordBuffer m_record;
    std::vector<double> m_values;
    bool m_aligned = true;
    bool m_trimmed = false; // cut after the restart time when opened (not aligned)
};
