#include "cable/lineLibrary.h"

#include <sstream>

#include "io/printer.h"

namespace {

// One kind of line. With d the nominal diameter in m and dmm = 1000 d:
//   gamma0 = mass * d^2 (kg/m), diameter = volume * d,
//   EA = stiffness * d^2 (N) when stiffness > 0, else stiffnessPerMBL * MBL,
//   MBL = the chain grade formula g dmm^2 (44 - 0.08 dmm) kN for chain,
//         strength * dmm^2 kN for the other kinds.
// Drag coefficients are given on the nominal diameter (as in the tables) and
// converted to the volume-equivalent diameter that the line uses.
struct kind {
    const char* name;
    bool chain;
    double mass, volume, stiffness, stiffnessPerMBL, strength;
    double CDnNominal, CDtNominal, CMn, CMt;
};

const kind kinds[] = {
    {"studlessChain", true, 19.9e3, 1.80, 0.854e11, 0.0, 0.0, 2.4, 1.15, 1.0, 0.5},
    {"studlinkChain", true, 21.9e3, 1.89, 1.010e11, 0.0, 0.0, 2.6, 1.4, 1.0, 0.5},
    {"wireRope", false, 3.99e3, 0.80, 4.04e10, 0.0, 0.633358, 1.8, 0.025, 1.0, 0.0},
    {"spiralStrand", false, 5.0e3, 0.90, 9.0e10, 0.0, 0.900, 1.2, 0.025, 1.0, 0.0},
    {"polyester", false, 797.0, 0.86, 0.0, 20.0, 0.250, 1.2, 0.025, 1.0, 0.0},
    {"nylon", false, 647.0, 0.85, 0.0, 5.0, 0.200, 1.2, 0.025, 1.0, 0.0},
};

// Grade factors g of the chain strength formula.
const struct {
    const char* name;
    double factor;
} chainGrades[] = {
    {"R3", 0.0223}, {"R3S", 0.0249}, {"R4", 0.0274}, {"R4S", 0.0304}, {"R5", 0.0320}};

[[noreturn]] void unknownName(const std::string& key, const std::string& value,
                              const std::vector<std::string>& choices) {
    std::ostringstream message;
    message << "The input key " << key << " = " << value << " names no entry. Choices are:";
    for (const std::string& c : choices)
        message << "\n\t" << c;
    printer::fatalError(message.str());
}

} // namespace

std::vector<std::string> lineLibrary::names() {
    std::vector<std::string> out;
    for (const kind& k : kinds)
        out.push_back(k.name);
    return out;
}

std::vector<std::string> lineLibrary::grades() {
    std::vector<std::string> out;
    for (const auto& g : chainGrades)
        out.push_back(g.name);
    return out;
}

bool lineLibrary::isChain(const std::string& name) {
    for (const kind& k : kinds)
        if (name == k.name) return k.chain;
    return false;
}

lineLibrary::properties lineLibrary::evaluate(const std::string& name, double d,
                                              const std::string& grade, const std::string& key) {
    const kind* k = nullptr;
    for (const kind& candidate : kinds)
        if (name == candidate.name) k = &candidate;
    if (!k) unknownName(key + ".library", name, names());
    if (!(d > 0.0)) printer::fatalBadValue(key + ".nominalDiameter", d, "a positive diameter [m]");

    const double dmm = 1000.0 * d;
    properties p;
    p.gamma0 = k->mass * d * d;
    p.diameter = k->volume * d;
    if (k->chain) {
        double g = 0.0;
        for (const auto& candidate : chainGrades)
            if (grade == candidate.name) g = candidate.factor;
        if (g == 0.0) unknownName(key + ".grade", grade, grades());
        // The grade formula holds for chain up to about 0.2 m; beyond 0.55 m it
        // turns negative.
        if (!(dmm < 550.0))
            printer::fatalBadValue(key + ".nominalDiameter", d, "below 0.55 m for chain");
        p.MBL = 1000.0 * g * dmm * dmm * (44.0 - 0.08 * dmm);
    } else {
        p.MBL = 1000.0 * k->strength * dmm * dmm;
    }
    p.EA = k->stiffness > 0.0 ? k->stiffness * d * d : k->stiffnessPerMBL * p.MBL;
    p.CDn = k->CDnNominal / k->volume;
    p.CDt = k->CDtNominal / k->volume;
    p.CMn = k->CMn;
    p.CMt = k->CMt;
    return p;
}
