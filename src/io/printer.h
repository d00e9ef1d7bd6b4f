#pragma once
// Console messages, fatal-error frames, the progress bar and result records.
// All console output goes to std::cout. Fatal operations print their frame and
// then throw tarvoError (io/tarvoError.h) carrying the message and status 1;
// the driver ends with that status, the C interface returns it.

#include <ostream>
#include <string>
#include <vector>

class printer {
public:
    /// Writes n doubles as 8*n raw bytes (native byte order).
    static void writeDoubles(std::ostream& out, int n, double* values);
    static void writeDoubles(std::ostream& out, int n, const double* values);

    /// Text record: t, then "\t" and value*s for each value, then "\n" (no flush).
    static void printLine(std::ostream& out, const int& n, const double& t, const double& s,
                          const double* values);

    /// Matrix into a stream: one line per row, each entry preceded by a tab.
    static void printMatrix(std::ostream& out, int rows, int cols, const double* values);
    static void printMatrix(std::ostream& out, int rows, int cols,
                            const std::vector<double>& values);

    /// Matrix on the console framed by a title line and a closing line.
    static void printMatrix(int rows, int cols, const double* values, const std::string& title);
    static void printMatrix(int rows, int cols, const std::vector<double>& values,
                            const std::string& title);
    static void printMatrix(int rows, int cols, const std::vector<std::string>& values,
                            const std::string& title);

    /// Console progress bar of 50 characters; last holds the length shown.
    static void showProgress(double t, double T, int& last);

    [[noreturn]] static void fatalError(const std::string& message);
    [[noreturn]] static void fatalNotFound(const std::string& key, const std::string& format);
    /// Returns when found == expected, otherwise fatal.
    static void fatalCheckSize(int found, int expected, const std::string& name);
    /// The closing lines of every fatal frame, then the throw.
    [[noreturn]] static void fatalExit();
    /// As fatalExit, with the message the thrown error carries.
    [[noreturn]] static void terminate(const std::string& message);
    /// Fatal report of an input value out of its range: "The input key <key> = <value>
    /// is not valid: it must be <rule>."
    [[noreturn]] static void fatalBadValue(const std::string& key, double value,
                                           const std::string& rule);

    /// Rewrites directory/name keeping the lines whose flag is true. False when it could
    /// not: a warning names the file, which is left as it was.
    static bool makeCausal(const std::string& name, const std::string& directory,
                           const std::vector<bool>& keep);
    /// Rewrites a binary file of n records keeping the flagged ones; sizes in doubles.
    /// False, with a warning and the file left as it was, when it could not.
    static bool makeBinCausal(const std::string& name, const std::string& directory, const int& n,
                              const std::vector<bool>& keep, const std::vector<int>& sizes);

    // The two halves of the rewriting, for cleaning several files all or none:
    // first every cleaned copy directory/"tmp_"+name is written (originals only
    // read), then each original is replaced by its copy, or every copy discarded.

    /// Writes the cleaned copy of a text file; false with a warning (no copy left).
    static bool writeCausalCopy(const std::string& name, const std::string& directory,
                                const std::vector<bool>& keep);
    /// Writes the cleaned copy of a binary file; false with a warning (no copy left).
    static bool writeBinCausalCopy(const std::string& name, const std::string& directory,
                                   const int& n, const std::vector<bool>& keep,
                                   const std::vector<int>& sizes);
    /// Replaces directory/name by its cleaned copy; false with a warning (original kept).
    static bool replaceByCausalCopy(const std::string& name, const std::string& directory);
    /// Removes the cleaned copy of directory/name.
    static void discardCausalCopy(const std::string& name, const std::string& directory);
};
