#pragma once
// Input decks shared by the tests of several subsystems, written with {NAME}
// placeholders, and an in-process run of the driver on one of them.

#include <map>
#include <string>
#include <vector>

#include "api/tarvo.h"
#include "testUtils.h"

namespace tarvoTest {

/// text with every {NAME} replaced by fields[NAME].
inline std::string fillPlaceholders(std::string text,
                                    const std::map<std::string, std::string>& fields) {
    for (const auto& f : fields) {
        const std::string key = "{" + f.first + "}";
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + f.second.size()))
            text.replace(at, key.size(), f.second);
    }
    return text;
}

/// A point buoy held by a pre-strained 30 m line from an anchor. "{FIRST}" stands
/// at its top, so an assignment put there wins over the deck's own assignment of
/// the same key (the first assignment of a key counts).
inline const char* const buoyDeck = R"({FIRST}
dimensionNumber = 3;
gravity = 1;
waterDensity = 1000.0;
waterLevel = 0.0;
time.scheme = {SCHEME};
time.end = {END};
time.cfl = {CFL};
print.dt = {PRINT};
print.format = {FORMAT};
vertexLocations = [1, 0.0, 0.0, -50.0,
                   2, 6.0, 0.0, -20.4];
bc1.mode = fixed;
bc1.vertex = 1;
rb1.type = point;
rb1.vertex = 2;
rb1.mass = 200.0;
rb1.volume = 1.0;
rb1.CD = 1.0;
rb1.CM = 0.5;
cableType1.gamma0 = 10.0;
cableType1.diameter = 0.05;
cableType1.CDn = 1.2;
cableType1.materialModel.type = biLinear;
cableType1.materialModel.EA = 1.0e6;
cableType1.materialModel.xi = 2.0e3;
cable1.typeNumber = 1;
cable1.startVertex = 1;
cable1.endVertex = 2;
cable1.length = 30.0;
cable1.mesh.N = {NEL};
cable1.IC.type = preStrain;
)";

/// The buoy deck with its placeholders filled: first at the top; the rest default
/// to a 0.2 s RK3 run at Courant factor 0.5 with binary records every 0.05 s on 4
/// elements.
inline std::string buoy(std::map<std::string, std::string> fields = {},
                        const std::string& first = "") {
    const std::map<std::string, std::string> defaults{{"SCHEME", "RK3"},    {"END", "0.2"},
                                                      {"CFL", "0.5"},       {"PRINT", "0.05"},
                                                      {"FORMAT", "binary"}, {"NEL", "4"}};
    for (const auto& d : defaults)
        fields.emplace(d.first, d.second);
    fields["FIRST"] = first;
    return fillPlaceholders(buoyDeck, fields);
}

/// One run of the driver in this process with these options (argv[0] added); returns
/// its console output.
inline std::string runInProcess(const std::vector<std::string>& options) {
    std::vector<const char*> argv{"tarvo"};
    for (const std::string& o : options)
        argv.push_back(o.c_str());
    coutCapture capture;
    { tarvo run(int(argv.size()), argv.data()); }
    return capture.str();
}

} // namespace tarvoTest
