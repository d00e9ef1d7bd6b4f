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

/// From now on a number read from stream (a scalar or an entry of a list) whose
/// text is not a finite number of its type ("nan", "inf", a word, a value out
/// of range) is fatal, naming the key, instead of reading as 0. The reader
/// turns this on for the run's input; other streams keep the lenient rule.
void rejectNonNumbers(std::istream& stream, bool on);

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
