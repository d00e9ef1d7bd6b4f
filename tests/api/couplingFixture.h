#pragma once
// Coupled runs through the C interface: input decks written from one template,
// and an instance that lives in its own temporary directory (input file and
// results) and is closed with the object.

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarvo.h"
#include "testDecks.h"
#include "testUtils.h"

namespace couplingTest {

/// A 60 m line of 10 kg/m (EA 1e6 N, 2 elements) from an anchor at vertex 1,
/// (0, 0, -50), to a fairlead at vertex 2, (40, 0, -10), driven by bc2, the only
/// coupled condition. Every {NAME} is replaced by the value of NAME; extra lines
/// are appended (the first assignment of a key wins).
inline const char* const fairleadTemplate = R"(dimensionNumber = {DIM};
gravity = {GRAVITY};
waterDensity = 1000.0;
waterLevel = 0.0;
time.scheme = {SCHEME};
time.dt = {DT};
print.dt = {PRINT};
print.format = {FORMAT};
API.output = {OUT};
API.reboot = {REBOOT};
API.bcNames = [{NAMES}];
API.staggerTimeFraction = {STAGGER};
vertexLocations = [1 0 0 -50  2 40 0 -10 {VERTICES}];
bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = {BC2};
bc2.vertex = 2;
cableType1.gamma0 = 10;
cableType1.diameter = 0.05;
cableType1.CDn = 1.2;
cableType1.CMn = 1.0;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1e6;
cableType1.materialModel.xi = 1e3;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 60;
cable1.mesh.N = {NEL};
cable1.IC.type = catenary;
)";

inline std::map<std::string, std::string> defaults() {
    return {{"DIM", "3"},      {"GRAVITY", "1"},     {"SCHEME", "RK3"},        {"DT", "0.002"},
            {"PRINT", "1000"}, {"FORMAT", "binary"}, {"REBOOT", "no"},         {"NAMES", "bc2"},
            {"STAGGER", "0"},  {"VERTICES", ""},     {"BC2", "externalPoint"}, {"NEL", "2"}};
}

/// The template with its placeholders replaced ({OUT} is filled by the instance).
inline std::string deck(const std::map<std::string, std::string>& fields = {},
                        const std::string& extra = "") {
    std::map<std::string, std::string> values = defaults();
    for (const auto& f : fields)
        values[f.first] = f.second;
    return tarvoTest::fillPlaceholders(fairleadTemplate, values) + extra;
}

/// The fairlead's motion: a surge of 2 m at 0.2 Hz that starts at rest at its
/// listed position (cosine about a centre 2 m short of it).
inline std::vector<double> fairlead(double t) {
    return {38.0 + 2.0 * std::cos(2.0 * M_PI * 0.2 * t), 0.0, -10.0};
}

/// One instance of a deck in its own directory (results in "out"), closed with
/// the object. The console of the set-up is captured into console().
class instance {
public:
    instance(const std::string& text, const std::vector<double>& x0, double t0 = 0.0,
             bool quiet = true)
        : m_nIn(static_cast<int>(x0.size())) {
        std::string withOut = text;
        const std::string key = "{OUT}";
        withOut.replace(withOut.find(key), key.size(), m_dir.file("out"));
        m_input = m_dir.write("case.m", withOut);
        std::unique_ptr<tarvoTest::coutCapture> capture;
        if (quiet) capture = std::make_unique<tarvoTest::coutCapture>();
        m_index = tarvoInit(m_input.c_str(), m_nIn, x0.empty() ? nullptr : x0.data(), t0);
        if (capture) m_console = capture->str();
        m_t = t0;
    }
    /// Closes the instance and makes a new one from the same input file (and so the
    /// same results directory) at start time t0.
    void reopen(double t0, const std::vector<double>& x0) {
        close();
        tarvoTest::coutCapture capture;
        m_index = tarvoInit(m_input.c_str(), m_nIn, x0.empty() ? nullptr : x0.data(), t0);
        m_console = capture.str();
        m_t = t0;
    }
    ~instance() { close(); }
    instance(const instance&) = delete;
    instance& operator=(const instance&) = delete;

    void close() {
        if (globalTarvoTestIndex(m_index)) {
            tarvoTest::coutCapture quiet;
            tarvoCloseIndex(m_index);
        }
    }

    /// A new coupling step to t [s]; returns nOut output values.
    std::vector<double> step(const std::vector<double>& X, double t, int nOut = 3) {
        std::vector<double> F = solve(X, m_t, t, nOut);
        m_previous = m_t;
        m_t = t;
        return F;
    }
    /// The last step again, with other input values.
    std::vector<double> repeat(const std::vector<double>& X, int nOut = 3) {
        return solve(X, m_previous, m_t, nOut);
    }
    std::vector<double> solve(const std::vector<double>& X, double tPrev, double t, int nOut) {
        std::vector<double> F(nOut, 0.0);
        tarvoSolveIndex(X.data(), F.data(), tPrev, t, m_index);
        return F;
    }

    /// Probe point positions, point-major.
    std::vector<double> positions() const {
        const int n = tarvoGetNumberOfPointsIndex(m_index);
        std::vector<double> p(3 * n);
        tarvoGetPositionsIndex(n, p.data(), m_index);
        return p;
    }

    int index() const { return m_index; }
    double time() const { return m_t; }
    const std::string& console() const { return m_console; }
    const std::string& input() const { return m_input; }
    std::string results(const std::string& name) const { return m_dir.file("out/" + name); }
    const tarvoTest::tempDir& dir() const { return m_dir; }

private:
    tarvoTest::tempDir m_dir;
    std::string m_input;
    int m_nIn;
    int m_index;
    double m_t = 0.0;
    double m_previous = 0.0;
    std::string m_console;
};

/// The lines of a text file.
inline std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(tarvoTest::readFile(path));
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

/// The numbers of a text line.
inline std::vector<double> numbers(const std::string& line) {
    std::vector<double> out;
    std::istringstream in(line);
    double v = 0.0;
    while (in >> v)
        out.push_back(v);
    return out;
}

} // namespace couplingTest
