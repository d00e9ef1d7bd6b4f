#pragma once
// Mooring line properties by kind and nominal diameter, from the formulas of
// the usual mooring design tables: mass per length, volume-equivalent
// (hydrodynamic) diameter, axial stiffness EA, minimum breaking load and the
// drag and added-mass coefficients referred to that diameter. A cable type
// named with ".library" takes every value it does not give explicitly from
// here. docs/input.md lists the formulas and their sources.

#include <string>
#include <vector>

class lineLibrary {
public:
    /// Properties of one line, SI units.
    struct properties {
        double gamma0;   // mass per unit length in air, kg/m
        double diameter; // volume-equivalent diameter, m
        double EA;       // axial stiffness, N
        double MBL;      // minimum breaking load, N
        double CDn, CDt; // drag coefficients on the volume-equivalent diameter
        double CMn, CMt; // added-mass coefficients on its displaced volume
    };

    /// Names of the line kinds, in the order documented.
    static std::vector<std::string> names();
    /// Names of the chain grades.
    static std::vector<std::string> grades();
    /// True for the chain kinds (the only ones that read a grade).
    static bool isChain(const std::string& kind);
    /// Properties of kind at nominal diameter d (m); grade for chain ("R3" ...).
    /// Fatal for an unknown kind or grade (naming key and the choices) and for a
    /// diameter that is not positive.
    static properties evaluate(const std::string& kind, double d, const std::string& grade,
                               const std::string& key);
};
