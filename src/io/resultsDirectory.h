#pragma once
// Safe handling of a results directory: which directory a name means (by
// identity, not by spelling), its creation, and the opening, cutting and
// temporary copies of the result files in it without following symbolic links
// that someone may have planted there.

#include <fstream>
#include <ios>
#include <string>

class resultsDirectory {
public:
    /// True when both names reach the same existing directory (device and inode):
    /// "r", "./r", "r/", an absolute path and a link to r are one directory.
    static bool sameDirectory(const std::string& a, const std::string& b);

    /// Creates the directory with mode 0755 (less the process's umask); an existing
    /// directory (or a link to one) is used as it is. Fatal when the name exists and
    /// is no directory, or the directory cannot be created.
    static void create(const std::string& path);

    /// Opens the file path of a results directory into file with mode, creating it
    /// when it is opened for writing. The last part of the path is never followed
    /// as a link, and only a regular file is opened: a link or a special file
    /// planted there is fatal, naming the file. Any other failure (no permission,
    /// a missing directory) leaves file closed, as a plain open would.
    static void open(std::fstream& file, const std::string& path, std::ios::openmode mode);
    static void open(std::ofstream& file, const std::string& path, std::ios::openmode mode);
    /// As open, but a link or special file is no fatal error: it leaves file
    /// closed and returns false, like any other failure.
    static bool tryOpen(std::ofstream& file, const std::string& path, std::ios::openmode mode);

    /// Cuts the regular file path to length bytes when it is longer, without
    /// following a link; false when that failed (the file is then left as it was).
    static bool cut(const std::string& path, long length);

    /// Name of the temporary copy of the file name (no directory) for this run:
    /// "tmp_<process id>_" followed by name.
    static std::string temporaryName(const std::string& name);
};
