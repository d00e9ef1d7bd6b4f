#include "io/tarvoIO.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <type_traits>
#include <unordered_map>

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

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isSpace(char c) {
    return isBlank(c) || c == '\n';
}

std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The whole token as a number of type T; false when any of it is not.
bool parseExact(const std::string& token, int& out) {
    std::size_t i = (token[0] == '+' || token[0] == '-') ? 1 : 0;
    if (i == token.size()) return false;
    for (std::size_t j = i; j < token.size(); ++j)
        if (token[j] < '0' || token[j] > '9') return false;
    errno = 0;
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

bool parseExact(const std::string& token, double& out) {
    // Decimal and exponent notation only: no hexadecimal, "inf" or "nan".
    if (token.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Strict conversion: every token whole, and one token for a scalar.
template <class T>
void convertStrict(const std::string& key, const std::string& text, std::vector<T>& out,
                   bool scalar) {
    const std::vector<std::string> words = tokens(text);
    if (scalar && words.size() != 1) {
        std::ostringstream message;
        message << "The input key " << key << " = " << text << " is not valid: one "
                << (std::is_integral<T>::value ? "whole number" : "number")
                << " is expected, the value holds " << words.size() << " words";
        if (words.size() > 1)
            message << " (a decimal takes a point, as in 2.5; a second statement on the line "
                       "must follow a \";\")";
        message << ".";
        printer::fatalError(message.str());
    }
    for (const std::string& word : words) {
        T value{};
        if (!parseExact(word, value)) notANumber(key, text, std::is_integral<T>::value);
        out.push_back(value);
    }
}

// Scalar conversion of a cleaned value text: a text that does not start with
// a number gives 0 (and still counts as found), unless the stream is strict.
template <class T>
void convertScalar(std::istream& stream, const std::string& key, const std::string& text, T& out) {
    if (isStrict(stream)) {
        std::vector<T> one;
        convertStrict(key, text, one, true);
        out = one[0];
        return;
    }
    std::istringstream in(text);
    T value{};
    if (!(in >> value)) value = T{};
    out = value;
}

// Numbers one after the other until the text is exhausted; the first token
// that is not a number is appended as 0 and ends the reading (fatal when the
// stream is strict).
template <class T>
void convertVector(std::istream& stream, const std::string& key, const std::string& text,
                   std::vector<T>& out) {
    if (isStrict(stream)) return convertStrict(key, text, out, false);
    std::istringstream in(text);
    in >> std::ws;
    while (!in.eof()) {
        T value{};
        if (!(in >> value)) {
            out.push_back(T{});
            break;
        }
        out.push_back(value);
        in >> std::ws;
    }
}

// One statement of an input text under the strict rules.
struct statement {
    std::string key;
    int line = 0;
    bool hasValue = false;
    std::string value;    // block content as it stands, or the line value cleaned
    std::string trailing; // text after the value that is no assignment
};

// Walks the statements of a text: a statement starts at the beginning of a
// line or after a ";" that ends a value outside brackets.
class statementScanner {
public:
    explicit statementScanner(const std::string& text) : m_text(text) {}

    /// Statements that are no assignment (a key without "="), which the scan
    /// skips, are added to *stray from now on.
    void collectStray(std::vector<statement>* stray) { m_stray = stray; }

    bool next(statement& s) {
        const std::size_t n = m_text.size();
        while (true) {
            skipSpace(m_pos);
            if (m_pos >= n) return false;
            if (comment(m_pos)) {
                m_pos = lineEnd(m_pos);
                continue;
            }
            if (m_text[m_pos] == ';') {
                ++m_pos;
                continue;
            }
            const std::size_t keyStart = m_pos;
            while (m_pos < n && !isSpace(m_text[m_pos]) && m_text[m_pos] != '=' &&
                   m_text[m_pos] != ';')
                ++m_pos;
            s = statement();
            s.key = m_text.substr(keyStart, m_pos - keyStart);
            s.line = m_line;
            std::size_t k = m_pos;
            const int lineBefore = m_line;
            skipSpace(k);
            if (k >= n || m_text[k] != '=') {
                // No assignment: the rest of the key's line is skipped.
                m_line = lineBefore;
                if (m_stray) {
                    statement stray;
                    stray.key = s.key;
                    stray.line = lineBefore;
                    std::size_t end = keyStart;
                    while (end < n && m_text[end] != '\n' && !comment(end))
                        ++end;
                    stray.value = m_text.substr(keyStart, end - keyStart);
                    strip(stray.value);
                    m_stray->push_back(stray);
                }
                m_pos = lineEnd(m_pos);
                continue;
            }
            ++k;
            skipSpace(k);
            if (k >= n || m_text[k] == ';') {
                m_pos = k;
                return true;
            }
            s.hasValue = true;
            const auto pair = bracketMap().find(m_text[k]);
            if (pair != bracketMap().end()) {
                k = block(k, pair->first, pair->second, s.value);
                while (k < n && isBlank(m_text[k]))
                    ++k;
                if (k < n && m_text[k] == ';') {
                    m_pos = afterSemicolon(k + 1, s);
                } else if (k >= n || m_text[k] == '\n' || comment(k)) {
                    m_pos = lineEnd(k);
                } else {
                    s.trailing = m_text.substr(k, lineEnd(k) - k);
                    m_pos = lineEnd(k);
                }
            } else {
                std::size_t e = k;
                int depth = 0;
                while (e < n && m_text[e] != '\n' && !comment(e)) {
                    const char c = m_text[e];
                    if (c == '(' || c == '[' || c == '{' || c == '<') ++depth;
                    if ((c == ')' || c == ']' || c == '}' || c == '>') && depth > 0) --depth;
                    if (c == ';' && depth == 0) break;
                    ++e;
                }
                s.value = m_text.substr(k, e - k);
                stripFromUnwanted(s.value);
                m_pos = (e < n && m_text[e] == ';') ? afterSemicolon(e + 1, s) : lineEnd(e);
            }
            strip(s.trailing);
            return true;
        }
    }

private:
    bool comment(std::size_t i) const {
        return m_text[i] == '%' ||
               (m_text[i] == '/' && i + 1 < m_text.size() && m_text[i + 1] == '/');
    }

    void skipSpace(std::size_t& i) {
        while (i < m_text.size() && isSpace(m_text[i])) {
            if (m_text[i] == '\n') ++m_line;
            ++i;
        }
    }

    std::size_t lineEnd(std::size_t i) const {
        const std::size_t e = m_text.find('\n', i);
        return e == std::string::npos ? m_text.size() : e;
    }

    // After the ";" that ends the value of s: an assignment, a comment, more
    // ";" or the line end may follow; other text is the trailing text of s.
    std::size_t afterSemicolon(std::size_t i, statement& s) const {
        const std::size_t n = m_text.size();
        std::size_t k = i;
        while (k < n && (isBlank(m_text[k]) || m_text[k] == ';'))
            ++k;
        if (k >= n || m_text[k] == '\n' || comment(k)) return k;
        std::size_t e = k;
        while (e < n && !isSpace(m_text[e]) && m_text[e] != '=' && m_text[e] != ';')
            ++e;
        while (e < n && isBlank(m_text[e]))
            ++e;
        if (e > k && e < n && m_text[e] == '=' && m_text[k] != '=') return k;
        s.trailing = m_text.substr(k, lineEnd(k) - k);
        return lineEnd(k);
    }

    // A bracketed block from its opening character at i: the content (outer
    // pair excluded, inner pairs kept); returns the position after the close.
    std::size_t block(std::size_t i, char open, char close, std::string& out) {
        std::size_t k = i + 1;
        int depth = 1;
        out.clear();
        while (true) {
            const std::size_t c = m_text.find(close, k);
            const std::size_t end = c == std::string::npos ? m_text.size() : c;
            int opened = 0;
            for (std::size_t j = k; j < end; ++j) {
                if (open != close && m_text[j] == open) ++opened;
                if (m_text[j] == '\n') ++m_line;
            }
            out.append(m_text, k, end - k);
            depth += opened - 1;
            if (c == std::string::npos) return m_text.size();
            k = c + 1;
            if (depth <= 0) return k;
            out += close;
        }
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::vector<statement>* m_stray = nullptr;
};

std::string wholeText(std::istream& stream) {
    rewind(stream);
    std::string text;
    if (stream.rdbuf())
        text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    rewind(stream);
    return text;
}

[[noreturn]] void noValue(const std::string& key) {
    std::cout << "FATAL ERROR in tarvoIO::findKey: \n Key " << key
              << " has no value in the input file!" << std::endl;
    throw tarvoError("Key " + key + " has no value in the input file!");
}

// The statements of a strict stream, parsed once: a large system looks up
// thousands of keys, and a scan of the text per lookup took seconds. The cache
// is rebuilt when the stream's buffer or length changes, or when the stream is
// (re)marked strict after it was opened again.
struct statementCache {
    const std::streambuf* buffer = nullptr;
    std::streamoff length = -1;
    std::vector<statement> statements;
    std::unordered_map<std::string, std::size_t> first; // key -> its first statement
};

int cacheSlot() {
    static const int slot = std::ios_base::xalloc();
    return slot;
}

int callbackSlot() {
    static const int slot = std::ios_base::xalloc();
    return slot;
}

void cacheEvent(std::ios_base::event event, std::ios_base& stream, int slot) {
    if (event == std::ios_base::erase_event) {
        delete static_cast<statementCache*>(stream.pword(slot));
        stream.pword(slot) = nullptr;
    } else if (event == std::ios_base::copyfmt_event) {
        stream.pword(slot) = nullptr; // a copy builds its own
    }
}

const statementCache& statementsOf(std::istream& stream) {
    rewind(stream);
    std::streambuf* buffer = stream.rdbuf();
    const std::streamoff length =
        buffer ? std::streamoff(buffer->pubseekoff(0, std::ios::end, std::ios::in)) : -1;
    rewind(stream);
    auto* cache = static_cast<statementCache*>(stream.pword(cacheSlot()));
    if (cache && length >= 0 && cache->buffer == buffer && cache->length == length) return *cache;
    if (!cache) {
        cache = new statementCache;
        stream.pword(cacheSlot()) = cache;
        if (!stream.iword(callbackSlot())) {
            stream.register_callback(cacheEvent, cacheSlot());
            stream.iword(callbackSlot()) = 1;
        }
    }
    cache->buffer = buffer;
    cache->length = length;
    cache->statements.clear();
    cache->first.clear();
    const std::string text = wholeText(stream);
    statementScanner scanner(text);
    statement s;
    while (scanner.next(s)) {
        cache->first.emplace(s.key, cache->statements.size());
        cache->statements.push_back(s);
    }
    return *cache;
}

void forgetStatements(std::istream& stream) {
    if (auto* cache = static_cast<statementCache*>(stream.pword(cacheSlot()))) cache->length = -1;
}

std::string findKeyStrict(std::istream& stream, const std::string& key) {
    const statementCache& cache = statementsOf(stream);
    const auto found = cache.first.find(key);
    if (found == cache.first.end()) return keyNotFound;
    const statement& s = cache.statements[found->second];
    if (!s.hasValue) noValue(key);
    if (!s.trailing.empty())
        printer::fatalError("The input key " + key + " is followed by \"" + s.trailing +
                            "\" on its line, which is no assignment (key = value). Write "
                            "one value per key, or separate statements with \";\".");
    return s.value;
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
    forgetStatements(stream);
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
    if (isStrict(stream)) return findKeyStrict(stream, key);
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
        if (next == std::char_traits<char>::eof() || next == ';' || next == '\n') noValue(key);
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

std::vector<assignment> assignments(std::istream& stream) {
    std::vector<assignment> out;
    std::vector<statement> parsed;
    if (isStrict(stream)) {
        parsed = statementsOf(stream).statements;
    } else {
        const std::string text = wholeText(stream);
        statementScanner scanner(text);
        for (statement s; scanner.next(s);)
            parsed.push_back(s);
    }
    for (const statement& s : parsed) {
        if (!s.hasValue) continue;
        std::string value = s.value;
        stripFromUnwanted(value);
        // One blank between words, so that equal values compare equal.
        std::string words;
        for (const std::string& word : tokens(value))
            words += (words.empty() ? "" : " ") + word;
        out.push_back({s.key, s.line, words});
    }
    return out;
}

std::vector<assignment> notAssignments(const std::string& text) {
    std::vector<statement> stray;
    statementScanner scanner(text);
    scanner.collectStray(&stray);
    for (statement s; scanner.next(s);) {
    }
    std::vector<assignment> out;
    out.reserve(stray.size());
    for (const statement& s : stray)
        out.push_back({s.key, s.line, s.value});
    return out;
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
