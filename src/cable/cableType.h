#pragma once
// Physical properties of a mooring line that do not depend on its
// discretisation: density, mass per unit length, diameter, cross-section
// area, drag and added-mass coefficients, and the axial material law.
//
// Read from the keys that start with the type prefix "cableType" followed by
// the object's ".typeNumber"; the quantities not given are derived from the
// ones that are (a given value is never overwritten). All members are in
// physical units except m_gamma0, which the cable scales to non-dimensional
// form and back. A type with ".library" and ".nominalDiameter" takes every
// property it does not give from the line library (lineLibrary). The members are read directly by
// the cable, the environment and the initial states. The type owns its material law.

#include <memory>
#include <string>

class reader;
class materialModel;

class cableType {
public:
    cableType();
    /// Reads the type of the object with input key name (for example "cable1").
    cableType(reader& r, const std::string& name);
    virtual ~cableType();

    cableType(const cableType&) = delete;
    cableType& operator=(const cableType&) = delete;

    /// Warns when the density lies below the water's (water, kg/m^3) or above 20 times it.
    void warnImplausibleDensity(const std::string& type, const std::string& line,
                                double water) const;
    /// Writes the properties of a library line (mass, diameters, EA, MBL, coefficients).
    void printLibraryLine(const std::string& prefix) const;

    std::string m_name;
    double m_diameter;                         // hydrodynamic diameter D, m
    double m_area;                             // cross-section area A, m^2
    double m_rho;                              // material density, kg/m^3
    double m_gamma0;                           // mass per unit unstretched length, kg/m
    double m_gammaWet;                         // submerged mass per unit length, kg/m
    double m_CDn;                              // normal quadratic drag coefficient
    double m_CDt;                              // tangential quadratic drag coefficient
    double m_CDnLinear;                        // normal linear drag coefficient
    double m_CDtLinear;                        // tangential linear drag coefficient
    double m_CMn;                              // normal added-mass coefficient
    double m_CMt;                              // tangential added-mass coefficient
    double m_MBL;                              // minimum breaking load, N; 0 when not known
    std::string m_library;                     // line kind of the line library, empty when not used
    double m_nominalDiameter;                  // nominal diameter of a library line, m
    std::unique_ptr<materialModel> m_material; // axial law
};
