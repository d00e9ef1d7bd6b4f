#include "io/reader.h"

#include <cctype>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "io/printer.h"

bool reader::binaryOutput = true;

reader::reader()
    : m_inputPath("tarvoInput.m"), m_outputName("tarvoResults"), m_sourceName(m_outputName),
      m_oldResults(false) {}

reader::~reader() { m_input.close(); }

std::vector<std::string> reader::getKeys(const std::string& prefix) {
    std::vector<std::string> names;
    if (!m_input.good()) {
        m_input.clear();
        m_input.seekg(0, std::ios::beg);
        m_input.clear();
        return names;
    }
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(m_input, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        size_t end = line.find('=', prefix.size());
        std::istringstream rest(
            line.substr(prefix.size(), end == std::string::npos ? std::string::npos
                                                                : end - prefix.size()));
        std::string word;
        rest >> word;
        if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) continue;
        std::string name = prefix + word.substr(0, word.find('.'));
        if (seen.insert(name).second) names.push_back(name);
    }
    m_input.clear();
    m_input.seekg(0, std::ios::beg);
    return names;
}

template <class T> T reader::mustRead(const std::string& key, const std::string& alternative) {
    T value{};
    if (read(m_input, key, value)) return value;
    if (!alternative.empty() && read(m_input, alternative, value)) return value;
    printer::fatalNotFound(key, "");
}

template double reader::mustRead<double>(const std::string&, const std::string&);

void reader::string2Vector(std::istream& text, int n, double* out, bool skipFirst) {
    double value = 0.0;
    if (skipFirst && !(text >> value)) return;
    for (int i = 0; i < n; ++i) {
        text >> std::ws;
        if (text.eof()) return;
        if (!(text >> value)) {
            out[i] = 0.0;
            return;
        }
        out[i] = value;
    }
}

void reader::string2Vector(const std::string& text, int n, double* out, bool skipFirst) {
    std::istringstream in(text);
    string2Vector(in, n, out, skipFirst);
}

void reader::readDoubles(std::istream& in, int n, double* out) {
    if (n <= 0) return;
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(double)) * n);
}
