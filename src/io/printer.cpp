/*
 * Formats console messages and result records, turns fatal conditions into exceptions, and removes
 * unwanted records from result files. The fatal functions print their text and end in terminate,
 * which throws, so the caller's stack unwinds instead of the process exiting on the spot. Cleaning
 * works in two steps: the kept records go into a temporary copy beside the original, and a rename
 * then puts that copy in its place. Both steps derive the temporary name again through
 * temporaryOf, so they must run in the same process.
 */
#include "io/printer.h"

#include "io/resultsDirectory.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "io/tarvoError.h"

namespace {

// The cleaned copy carries the process id: no other run's copy has its name.
std::string temporaryOf(const std::string& name, const std::string& directory) {
    return directory + "/" + resultsDirectory::temporaryName(name);
}

void removeTemporary(const std::string& temporary) {
    if (std::remove(temporary.c_str()) != 0)
        std::cout << "WARNING: Cannot remove temporary file " << temporary << "." << std::endl;
}

// Writes the kept part of directory/name into the temporary file
// directory/tmp_name; the original is only read. Whatever fails, no temporary
// file is left and a warning names the file.
bool writeTemporary(const std::string& name, const std::string& directory,
                    const std::function<bool(std::istream&, std::ostream&)>& rewrite) {
    const std::string path = directory + "/" + name;
    const std::string temporary = temporaryOf(name, directory);

    std::ifstream original(path, std::ios::in | std::ios::binary);
    if (!original.is_open()) {
        std::cout << "WARNING: Cannot open result file " << path
                  << " for cleaning. The file was left unchanged." << std::endl;
        return false;
    }
    // A leftover file of a run that ended during its cleaning (it had this process
    // id) is replaced; a link of that name is removed, not followed.
    unlink(temporary.c_str());
    std::ofstream copy;
    if (!resultsDirectory::tryOpen(copy, temporary,
                                   std::ios::out | std::ios::trunc | std::ios::binary)) {
        std::cout << "WARNING: Cannot create temporary file " << temporary << " to clean " << path
                  << ". The file was left unchanged." << std::endl;
        return false;
    }

    bool readOk = rewrite(original, copy);
    original.close();
    // Closing flushes the last buffered bytes, so a full disk may show up only here. That is why
    // copy.fail() is tested after the close and not before it.
    copy.close();
    if (!readOk || copy.fail()) {
        std::cout << "WARNING: Cleaning of result file " << path
                  << " failed while copying. The file was left unchanged." << std::endl;
        removeTemporary(temporary);
        return false;
    }
    return true;
}

} // namespace

void printer::writeDoubles(std::ostream& out, int n, double* values) {
    // The cast selects the const overload; without it this function would call itself without end.
    writeDoubles(out, n, static_cast<const double*>(values));
}

void printer::writeDoubles(std::ostream& out, int n, const double* values) {
    if (n <= 0) return;
    // The size is widened to streamsize before the multiplication, so a large n does not overflow
    // int.
    out.write(reinterpret_cast<const char*>(values),
              static_cast<std::streamsize>(sizeof(double)) * n);
}

// Only the values are multiplied by s; t is written as given. The number of digits comes from the
// precision set on the stream. Keep t in front, since reader takes the first number of a line as
// its time.
void printer::printLine(std::ostream& out, const int& n, const double& t, const double& s,
                        const double* values) {
    out << t;
    for (int i = 0; i < n; ++i)
        out << "\t" << values[i] * s;
    out << "\n";
}

void printer::printMatrix(std::ostream& out, int rows, int cols, const double* values) {
    for (int i = 0; i < rows; ++i) {
        // Entries are stored row by row: with cols = 3, row 1 and column 2 is values[5]. A matrix
        // stored column by column therefore prints transposed if its own row and column counts are
        // passed. The array must hold rows * cols entries, as nothing checks its size.
        for (int j = 0; j < cols; ++j)
            out << "\t" << values[j + i * cols];
        out << std::endl;
    }
}

void printer::printMatrix(std::ostream& out, int rows, int cols,
                          const std::vector<double>& values) {
    printMatrix(out, rows, cols, values.data());
}

namespace {
void titleLine(const std::string& title) {
    std::cout << "----- " << title << " -----" << std::endl;
}
void closingLine(const std::string& title) {
    // The title line adds six characters on each side of the title, and so does this one, so both
    // have the same width.
    std::cout << "------" << std::string(title.size(), '-') << "------" << std::endl << std::endl;
}
} // namespace

void printer::printMatrix(int rows, int cols, const double* values, const std::string& title) {
    titleLine(title);
    printMatrix(std::cout, rows, cols, values);
    closingLine(title);
}

void printer::printMatrix(int rows, int cols, const std::vector<double>& values,
                          const std::string& title) {
    printMatrix(rows, cols, values.data(), title);
}

void printer::printMatrix(int rows, int cols, const std::vector<std::string>& values,
                          const std::string& title) {
    titleLine(title);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j)
            std::cout << values[j + i * cols] << "  ";
        std::cout << std::endl;
    }
    closingLine(title);
}

void printer::showProgress(double t, double T, int& last) {
    // Multiplication first, then truncation toward zero.
    double fraction = 50.0 * t / T;
    // The bound also keeps the value within the range of int, since converting a larger one is
    // undefined.
    if (!(std::fabs(fraction) < 1e9)) return; // T = 0 or not a number: no bar
    int L = static_cast<int>(fraction);
    // The bar is redrawn only when it grows, so frequent calls print little. With t = 25 and T =
    // 100 the fraction is 12.5, L is 12 and the bar shows 24 %. The caller must keep last between
    // calls.
    if (last < L) {
        last = L;
        // Written character by character: the time loop calls this and allocates nothing.
        const int filled = std::min(std::max(L, 0), 50);
        std::cout << "\r[";
        for (int i = 0; i < 50; ++i)
            std::cout.put(i < filled ? '#' : ' ');
        // Multiplying before the integer division keeps the percentage: 100 * 12 / 50 is 24, while
        // 12 / 50 would already be 0.
        std::cout << "]   " << 100 * L / 50 << " %" << std::flush;
    }
    if (L == 50) std::cout << std::endl;
}

void printer::fatalError(const std::string& message) {
    std::cout << "* * * * * * * * * * * A FATAL ERROR HAS OCCURED * * * * * * * * * * *\n\n\t"
              << message << "\n\n"
              << std::endl;
    terminate(message);
}

// The console text and the thrown message are built separately, so a change of wording has to be
// made in both. An empty format leaves out the hint about the expected input.
void printer::fatalNotFound(const std::string& key, const std::string& format) {
    std::cout << "* * * FATAL ERROR * * * \n\tCannot find value of " << key << " in input file. \n"
              << std::endl;
    std::string message = "Cannot find value of " + key + " in input file.";
    if (!format.empty()) {
        std::cout << "Expected input of format : \n\t" << key << " = " << format << "\n\n"
                  << std::endl;
        message += " Expected input of format: " + key + " = " + format;
    }
    terminate(message);
}

void printer::fatalCheckSize(int found, int expected, const std::string& name) {
    if (found == expected) return;
    std::ostringstream message;
    message << "Expected vector of size " << expected << " for input " << name << ". Found length "
            << found;
    std::cout << message.str() << std::endl;
    std::cout << "* * * * * * * * * * * A FATAL ERROR HAS OCCURED * * * * * * * * * * *\n\n\t"
              << "\n\n"
              << std::endl;
    terminate(message.str());
}

void printer::fatalExit() {
    terminate("The tarvo simulation was terminated.");
}

// The exception carries the message to whoever catches it, and destructors on the way up still
// run, so open files and locks held by objects are released.
void printer::terminate(const std::string& message) {
    std::cout << "* * * Terminating tarvo simulation * * * \n\n" << std::endl;
    throw tarvoError(message);
}

// With key waterDensity, value -5 and rule "zero or positive" the text reads: The input key
// waterDensity = -5 is not valid: it must be zero or positive.
void printer::fatalBadValue(const std::string& key, double value, const std::string& rule) {
    std::ostringstream message;
    message << "The input key " << key << " = " << value << " is not valid: it must be " << rule
            << ".";
    fatalError(message.str());
}

bool printer::makeCausal(const std::string& name, const std::string& directory,
                         const std::vector<bool>& keep) {
    // The short circuit matters: the rename is tried only after a complete copy was written, so a
    // failed copy cannot replace the original.
    return writeCausalCopy(name, directory, keep) && replaceByCausalCopy(name, directory);
}

bool printer::makeBinCausal(const std::string& name, const std::string& directory, const int& n,
                            const std::vector<bool>& keep, const std::vector<int>& sizes) {
    return writeBinCausalCopy(name, directory, n, keep, sizes) &&
           replaceByCausalCopy(name, directory);
}

bool printer::writeCausalCopy(const std::string& name, const std::string& directory,
                              const std::vector<bool>& keep) {
    // Without this test an empty list would yield an empty copy, and the replacement would then
    // wipe the whole file.
    if (keep.empty()) {
        std::cout << "WARNING: No records to keep were given for " << directory << "/" << name
                  << ". The file was left unchanged." << std::endl;
        return false;
    }
    return writeTemporary(name, directory, [&keep](std::istream& in, std::ostream& out) {
        std::string line;
        // Flag i belongs to line i, so the flags true, false, true keep the first and third lines.
        // Lines beyond the last flag are dropped, and a file with fewer lines than flags simply
        // ends the loop.
        for (size_t i = 0; i < keep.size() && std::getline(in, line); ++i)
            if (keep[i]) out << line << "\n";
        // Reaching the end of the file is normal and sets other state bits; only a real read error
        // counts as failure.
        return !in.bad();
    });
}

bool printer::writeBinCausalCopy(const std::string& name, const std::string& directory,
                                 const int& n, const std::vector<bool>& keep,
                                 const std::vector<int>& sizes) {
    // This must hold before the copy starts, because the code below indexes keep and sizes up to n
    // - 1 and takes the maximum over n entries.
    if (n < 1 || keep.size() < static_cast<size_t>(n) || sizes.size() < static_cast<size_t>(n)) {
        std::cout << "WARNING: Record flags or sizes do not cover the " << n << " records of "
                  << directory << "/" << name << ". The file was left unchanged." << std::endl;
        return false;
    }
    return writeTemporary(name, directory, [&](std::istream& in, std::ostream& out) {
        // One buffer sized for the largest record serves them all. A negative size counts as zero
        // here and in the byte count below, so the two agree.
        int largest = std::max(0, *std::max_element(sizes.begin(), sizes.begin() + n));
        std::vector<double> buffer(static_cast<size_t>(largest));
        for (int i = 0; i < n && in.good(); ++i) {
            // Records have no separators, so the sizes alone locate them. Sizes 2, 4, 3 with flags
            // true, false, true copy 16 bytes, skip 32 and copy 24. One wrong size would shift
            // every later record.
            std::streamsize bytes =
                static_cast<std::streamsize>(sizeof(double)) * std::max(0, sizes[i]);
            if (keep[i]) {
                in.read(reinterpret_cast<char*>(buffer.data()), bytes);
                // gcount() is the number of bytes really read, so a record cut off by the end of
                // the file is copied as far as it goes, without stale buffer content.
                out.write(reinterpret_cast<const char*>(buffer.data()), in.gcount());
            } else {
                in.ignore(bytes);
            }
        }
        return !in.bad();
    });
}

bool printer::replaceByCausalCopy(const std::string& name, const std::string& directory) {
    const std::string path = directory + "/" + name;
    const std::string temporary = temporaryOf(name, directory);
    // Both names lie in the same directory, so the rename needs no copying across file systems,
    // and on POSIX it replaces the original in one step.
    if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::cout << "WARNING: Cannot replace result file " << path << " by its cleaned copy "
              << temporary << ". The file was left unchanged." << std::endl;
    removeTemporary(temporary);
    return false;
}

// Meant for a copy that was written and not yet renamed; when there is none, the removal fails and
// prints a warning.
void printer::discardCausalCopy(const std::string& name, const std::string& directory) {
    removeTemporary(temporaryOf(name, directory));
}
