#pragma once
// Small input decks for whole-system runs, written from one template with
// placeholders, and a run harness: a scheme and a mooring system built from a
// deck in a temporary directory, as the driver builds them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bc/boundaryCondition.h"
#include "io/reader.h"
#include "system/mooringSystem.h"
#include "system/tarvoObject.h"
#include "testDecks.h"
#include "testUtils.h"
#include "time/timeStepScheme.h"
#include "time/timeStepSchemeFactory.h"

namespace systemTest {

/// One line between vertex 1 (start) and vertex 2 (end) in 3D with standard gravity.
/// Every {NAME} in the template is replaced by the value of NAME; extra lines are
/// appended (the first assignment of a key wins, so keys of the template stay).
inline const char* const lineTemplate = R"(dimensionNumber = {DIM};
gravity = {GRAVITY};
waterDensity = 1000.0;
waterLevel = 0.0;
time.scheme = {SCHEME};
time.end = {END};
time.dt = {DT};
time.cfl = {CFL};
print.dt = {PRINT};
print.format = ascii;
vertexLocations = [1 {START} 2 {FINISH}];
bc1.mode = fixed;
bc1.vertex = 1;
bc2.mode = {BC2};
bc2.vertex = {BC2VERTEX};
cableType1.gamma0 = {GAMMA0};
cableType1.diameter = {DIAMETER};
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = {EA};
cableType1.materialModel.xi = {XI};
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = {ENDVERTEX};
cable1.length = {LENGTH};
cable1.mesh.N = {NEL};
cable1.IC.type = {IC};
)";

/// The placeholders and their defaults: a 100 m line of 10 kg/m, EA 1e6 N, hanging
/// from 10 m below the still water level.
inline std::map<std::string, std::string> defaults() {
    return {{"GRAVITY", "1"},   {"SCHEME", "RK3"},  {"END", "0"},         {"DT", "0.001"},
            {"CFL", "0"},       {"PRINT", "0.1"},   {"START", "0 0 -10"}, {"FINISH", "0 0 -110"},
            {"BC2", "fixed"},   {"GAMMA0", "10"},   {"DIAMETER", "0.05"}, {"EA", "1e6"},
            {"XI", "0"},        {"LENGTH", "100"},  {"NEL", "4"},         {"IC", "freeHanging"},
            {"BC2VERTEX", "2"}, {"ENDVERTEX", "2"}, {"DIM", "3"}};
}

/// The template with its placeholders replaced; fields overrides the defaults.
inline std::string deck(const std::map<std::string, std::string>& fields,
                        const std::string& extra = "") {
    std::map<std::string, std::string> values = defaults();
    for (const auto& f : fields)
        values[f.first] = f.second;
    return tarvoTest::fillPlaceholders(lineTemplate, values) + extra;
}

/// The vertices, conditions and lines of n copies of the bench line side by side,
/// 50 m apart: each of line type 1, 350 m, `elements` elements, a catenary start,
/// from an anchor at (0, y, -100) to a fairlead at (320, y, -10) that moves by
/// `amplitude` (three components) at 0.1 Hz.
inline std::string sideBySideLines(int lines, int elements, const std::string& amplitude) {
    std::string text, vertices = "vertexLocations = [";
    for (int i = 1; i <= lines; ++i) {
        const std::string a = std::to_string(2 * i - 1), f = std::to_string(2 * i);
        const std::string y = std::to_string(50 * (i - 1));
        vertices += a + " 0 " + y + " -100  " + f + " 320 " + y + " -10\n";
        text += "bc" + a + ".mode = fixed;\nbc" + a + ".vertex = " + a + ";\n";
        text += "bc" + f + ".mode = sine;\nbc" + f + ".vertex = " + f + ";\n";
        text += "bc" + f + ".amplitude = [" + amplitude + "];\nbc" + f + ".frequency = 0.1;\n";
        const std::string c = "cable" + std::to_string(i);
        text += c + ".typeNumber = 1;\n" + c + ".startVertex = " + a + ";\n" + c +
                ".endVertex = " + f + ";\n" + c + ".length = 350.0;\n" + c +
                ".mesh.N = " + std::to_string(elements) + ";\n" + c + ".IC.type = catenary;\n";
    }
    return text + vertices + "];\n";
}

/// A scheme and a system set up from a deck, in its own results directory. The
/// console output of the set-up is captured unless loud (death tests read it).
class run {
public:
    explicit run(const std::string& text, bool loud = false) {
        const std::string input = m_dir.write("case.m", text);
        const std::string out = m_dir.file("out");
        const char* argv[] = {"tarvo", "-f", input.c_str(), "-o", out.c_str()};
        std::unique_ptr<tarvoTest::coutCapture> capture;
        if (!loud) capture = std::make_unique<tarvoTest::coutCapture>();
        m_in = std::make_unique<reader>(5, argv);
        m_scheme = timeStepSchemeFactory::create(*m_in);
        m_system.initialise(*m_in);
        m_system.setStartState(*m_in, m_scheme->m_startTime);
        m_system.print(m_scheme->m_startTime);
        if (capture) m_console = capture->str();
    }

    /// The scheme's whole loop; returns the time reached (console captured).
    double solve() {
        tarvoTest::coutCapture capture;
        const double t = m_scheme->solve(m_system);
        m_console += capture.str();
        return t;
    }

    /// The unknowns of stage 0 of every staged object, one after the other.
    std::vector<double> unknowns() const {
        std::vector<double> all;
        for (const tarvoObject* o : m_system.m_stagedObjects)
            all.insert(all.end(), o->m_q[0], o->m_q[0] + o->m_size);
        return all;
    }

    /// The force the line exerts on the condition at list position i (3 values, N).
    std::vector<double> conditionForce(int i) {
        std::vector<double> F(3, 0.0);
        m_system.m_conditions[i]->getOutputValues(F.data());
        return F;
    }

    const tarvoTest::tempDir& dir() const { return m_dir; }
    std::string results(const std::string& name) const { return m_dir.file("out/" + name); }

    tarvoTest::tempDir m_dir;
    std::unique_ptr<reader> m_in;
    std::unique_ptr<timeStepScheme> m_scheme;
    mooringSystem m_system{0};
    std::string m_console;
};

} // namespace systemTest
