#pragma once
// Key lookup in the input language: first assignment wins, keys only at the
// start of a line, bracketed blocks, cleaning of comments and separators,
// one-level alias lookup and typed conversion of the value text.
//
// Every lookup leaves the stream cleared of error flags and rewound to the
// start, so the order of lookups never matters.

#include <istream>
#include <set>
#include <string>
#include <vector>

namespace tarvoIO {

/// Marker returned for an absent key.
extern const char* const keyNotFound; // "KEY_NOT_FOUND"

/// Value text of the first assignment of key, or "KEY_NOT_FOUND".
std::string findKey(std::istream& stream, const std::string& key);

/// One-level alias: the value of the key's first component replaces it.
std::string alternativeKey(std::istream& stream, const std::string& key);

/// From now on every key looked up in stream (directly or as part of an
/// alias) is added to *log; nullptr stops it. The reader uses this to find
/// keys of the input that nothing read.
void logLookups(std::istream& stream, std::set<std::string>* log);

/// Strict reading of stream, which the reader turns on for the run's input
/// (other streams keep the lenient rules):
/// - a ";" outside brackets ends a statement, and an assignment after it on
///   the same line counts as if it began the line (`a = 1 2; b = 3` sets a to
///   1 2 and b to 3); text after ";" that is no assignment is fatal;
/// - a number takes its whole value text: one token for a scalar, and each
///   token must be a finite number of its type (an integer key takes an
///   integer literal: "2.5", "1e9", "20abc" are fatal, naming the key).
/// The statements of a strict stream are parsed once and kept with it; call
/// this again after the stream was opened on another file.
void rejectNonNumbers(std::istream& stream, bool on);

/// One assignment of an input text as the strict lookup sees it.
struct assignment {
    std::string key;
    int line;          // 1-based line of the key
    std::string value; // value text, cleaned, words separated by one blank
};

/// Every assignment of the stream in order (strict statement rules), the
/// stream left cleared and rewound.
std::vector<assignment> assignments(std::istream& stream);

/// The statements of text that are no assignment (a word or key not followed
/// by "="), which every lookup skips: key holds their first word, value the
/// whole text of the statement up to its line end.
std::vector<assignment> notAssignments(const std::string& text);

/// Bracketed block starting at the stream position, outer pair excluded.
std::string extractBlock(std::istream& stream);

/// Components of a dotted key; empty components are kept.
std::vector<std::string> splitKey(const std::string& key);

/// Removes comments, replaces separators by blanks and strips outer blanks.
void stripFromUnwanted(std::string& text);

/// True for ( ) { } [ ] < > , ; : " and '.
bool checkUnwanted(char c);

/// Removes leading and trailing space characters.
void strip(std::string& text);

/// Typed reads; true when the key (or its alias) was found. A vector read
/// appends to what out already holds.
bool read(std::istream& stream, const std::string& key, int& out);
bool read(std::istream& stream, const std::string& key, double& out);
bool read(std::istream& stream, const std::string& key, std::string& out);
bool read(std::istream& stream, const std::string& key, std::vector<int>& out);
bool read(std::istream& stream, const std::string& key, std::vector<double>& out);
bool read(std::istream& stream, const std::string& key, std::vector<std::string>& out);

} // namespace tarvoIO
