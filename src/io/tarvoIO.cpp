#include "io/tarvoIO.h"

#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <type_traits>

#include "io/printer.h"
#include "io/tarvoError.h"

namespace tarvoIO {

const char* const keyNotFound = "KEY_NOT_FOUND";

namespace {

// Opening and closing characters of the block values, pair after pair.
const std::map<char, char>& bracketMap() {
    static const std::map<char, char> pairs = [] {
        const char text[] = "(){}[]<>''\"\"";
        std::map<char, char> m;
        for (int i = 0; i + 1 < 12; i += 2)
            m[text[i]] = text[i + 1];
        return m;
    }();
    return pairs;
}

void skipLine(std::istream& stream) {
    stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

void rewind(std::istream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    stream.clear(); // a stream that is not open fails to seek; keep it clear
}

// Slot of a stream's word array that marks it strict (see rejectNonNumbers).
int strictSlot() {
    static const int slot = std::ios_base::xalloc();
    return slot;
}

bool isStrict(std::istream& stream) {
    return stream.iword(strictSlot()) != 0;
}

[[noreturn]] void notANumber(const std::string& key, const std::string& text, bool whole) {
    printer::fatalError("The input key " + key + " = " + text + " is not valid: " +
                        (whole ? "a whole number" : "a finite number") + " is expected.");
}

// Scalar conversion of a cleaned value text: a text that does not start with
// a number gives 0 (and still counts as found), unless the stream is strict.
template <class T>
void convertScalar(std::istream& stream, const std::string& key, const std::string& text, T& out) {
    std::istringstream in(text);
    T value{};
    if (!(in >> value)) {
        if (isStrict(stream)) notANumber(key, text, std::is_integral<T>::value);
        value = T{};
    }
    out = value;
}

// Numbers one after the other until the text is exhausted; the first token
// that is not a number is appended as 0 and ends the reading (fatal when the
// stream is strict).
template <class T>
void convertVector(std::istream& stream, const std::string& key, const std::string& text,
                   std::vector<T>& out) {
    std::istringstream in(text);
    in >> std::ws;
    while (!in.eof()) {
        T value{};
        if (!(in >> value)) {
            if (isStrict(stream)) notANumber(key, text, std::is_integral<T>::value);
            out.push_back(T{});
            break;
        }
        out.push_back(value);
        in >> std::ws;
    }
}

// Slot of a stream's word array that holds its lookup log (see logLookups).
int logSlot() {
    static const int slot = std::ios_base::xalloc();
    return slot;
}

// Value text of key or of its one-level alias, cleaned; false when absent.
bool valueText(std::istream& stream, const std::string& key, std::string& text) {
    text = findKey(stream, key);
    if (text == keyNotFound) text = alternativeKey(stream, key);
    if (text == keyNotFound) return false;
    stripFromUnwanted(text);
    return true;
}

} // namespace

void rejectNonNumbers(std::istream& stream, bool on) {
    stream.iword(strictSlot()) = on ? 1 : 0;
}

void logLookups(std::istream& stream, std::set<std::string>* log) {
    stream.pword(logSlot()) = log;
}

std::string findKey(std::istream& stream, const std::string& key) {
    if (void* log = stream.pword(logSlot())) static_cast<std::set<std::string>*>(log)->insert(key);
    if (key.empty()) {
        rewind(stream);
        return keyNotFound;
    }
    std::string head;
    head.reserve(key.size());
    while (stream.good()) {
        stream >> std::ws;
        head.clear();
        // Straight from the buffer: a peek and a get per character (each with its
        // sentry) made the lookups of a large system take seconds.
        std::streambuf* buffer = stream.rdbuf();
        while (buffer && head.size() < key.size()) {
            const int c = buffer->sgetc();
            if (c == std::char_traits<char>::eof()) {
                stream.setstate(std::ios::eofbit);
                break;
            }
            if (c == '\n') break;
            head.push_back(static_cast<char>(buffer->sbumpc()));
        }
        if (head != key) {
            skipLine(stream);
            continue;
        }
        // The key must be followed by optional white space and "=". If it is
        // not, only the rest of this line is skipped: the white space skipped
        // in between may have crossed a line end, and that next line can
        // hold an assignment of its own.
        const std::streampos afterKey = stream.tellg();
        char sign = 0;
        stream >> std::ws;
        stream.get(sign);
        if (!stream || sign != '=') {
            stream.clear();
            stream.seekg(afterKey);
            skipLine(stream);
            continue;
        }
        stream >> std::ws;

        // Assignment found; white space (line ends included) is skipped, so
        // the value may start on the next line.
        int next = stream.peek();
        if (next == std::char_traits<char>::eof() || next == ';' || next == '\n') {
            std::cout << "FATAL ERROR in tarvoIO::findKey: \n Key " << key
                      << " has no value in the input file!" << std::endl;
            throw tarvoError("Key " + key + " has no value in the input file!");
        }
        std::string value;
        if (bracketMap().count(static_cast<char>(next))) {
            value = extractBlock(stream);
        } else {
            std::getline(stream, value);
            stripFromUnwanted(value);
        }
        rewind(stream);
        return value;
    }
    rewind(stream);
    return keyNotFound;
}

std::string alternativeKey(std::istream& stream, const std::string& key) {
    std::vector<std::string> parts = splitKey(key);
    std::string base = findKey(stream, parts[0]);
    if (base == keyNotFound) return keyNotFound;
    for (size_t i = 1; i < parts.size(); ++i)
        base += "." + parts[i];
    return findKey(stream, base);
}

std::string extractBlock(std::istream& stream) {
    char open = 0;
    stream >> open;
    std::string result;
    auto it = bracketMap().find(open);
    if (it == bracketMap().end()) {
        // No closing character: the block runs to the end of the stream.
        std::ostringstream rest;
        if (stream) rest << stream.rdbuf();
        return rest.str();
    }
    const char close = it->second;
    int depth = 1;
    std::string piece;
    while (stream.good()) {
        std::getline(stream, piece, close);
        bool closed = !stream.eof();
        int opened = 0;
        if (open != close)
            for (char c : piece)
                opened += (c == open);
        result += piece;
        depth += opened - 1;
        if (depth <= 0 || !closed) break;
        result += close;
    }
    return result;
}

std::vector<std::string> splitKey(const std::string& key) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        if (dot == std::string::npos) {
            parts.push_back(key.substr(start));
            return parts;
        }
        parts.push_back(key.substr(start, dot - start));
        start = dot + 1;
    }
}

bool checkUnwanted(char c) {
    static const std::string unwanted = "(){}[]<>,;:\"'";
    return unwanted.find(c) != std::string::npos;
}

void stripFromUnwanted(std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%' || (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
            size_t end = text.find('\n', i);
            text.erase(i, end == std::string::npos ? std::string::npos : end - i);
            continue;
        }
        if (checkUnwanted(text[i])) {
            if (i + 1 == text.size()) {
                text.erase(i);
                break;
            }
            text[i] = ' ';
        }
        ++i;
    }
    strip(text);
}

void strip(std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

bool read(std::istream& stream, const std::string& key, int& out) {
    std::string text;
    if (!valueText(stream, key, text)) return false;
    convertScalar(stream, key, text, out);
    return true;
}

bool read(std::istream& stream, const std::string& key, double& out) {
    std::string text;
    if (!valueText(stream, key, text)) return false;
    convertScalar(stream, key, text, out);
    return true;
}

bool read(std::istream& stream, const std::string& key, std::string& out) {
    std::string text;
    if (!valueText(stream, key, text)) return false;
    std::istringstream in(text);
    std::string word;
    in >> word;
    out = word;
    return true;
}

bool read(std::istream& stream, const std::string& key, std::vector<int>& out) {
    std::string text;
    if (!valueText(stream, key, text)) return false;
    convertVector(stream, key, text, out);
    return true;
}

bool read(std::istream& stream, const std::string& key, std::vector<double>& out) {
    std::string text;
    if (!valueText(stream, key, text)) return false;
    convertVector(stream, key, text, out);
    return true;
}

bool read(std::istream& stream, const std::string& key, std::vector<std::string>& out) {
    std::string text;
    if (!valueText(stream, key, text)) return false;
    std::istringstream in(text);
    do {
        std::string word;
        in >> word;
        out.push_back(word);
        in >> std::ws;
    } while (!in.eof());
    return true;
}

} // namespace tarvoIO
