#include "cable/cableType.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <utility>

#include "cable/lineLibrary.h"
#include "io/globals.h"
#include "io/printer.h"
#include "io/reader.h"
#include "io/tarvoError.h"
#include "material/materialFactory.h"
#include "material/materialModel.h"

namespace {
const double pi = 3.141592653589793;

double areaFromDiameter(double D) {
    return D * D * 0.25 * pi;
}
double diameterFromArea(double A) {
    return 2.0 * std::sqrt(A / pi);
}

// Mass input errors are written directly, followed by the type prefix.
[[noreturn]] void massInputError(const std::string& message, const std::string& prefix) {
    std::cout << message << prefix << std::endl;
    throw tarvoError(message + prefix);
}
} // namespace

cableType::cableType()
    : m_diameter(0.0), m_area(0.0), m_rho(0.0), m_gamma0(0.0), m_gammaWet(0.0), m_CDn(0.0),
      m_CDt(0.0), m_CDnLinear(0.0), m_CDtLinear(0.0), m_CMn(0.0), m_CMt(0.0), m_MBL(0.0),
      m_nominalDiameter(0.0), m_material(nullptr) {}

cableType::cableType(reader& r, const std::string& name)
    : m_CDn(0.0), m_CDt(0.0), m_CDnLinear(0.0), m_CDtLinear(0.0), m_CMn(0.0), m_CMt(0.0),
      m_MBL(0.0), m_nominalDiameter(0.0), m_material(nullptr) {
    std::istream& in = r.input();
    const std::string T = "cableType" + reader::read(in, name + ".typeNumber", std::string());

    m_name = reader::read(in, T + ".name", name);
    bool rhoGiven = reader::read(in, T + ".rho", m_rho);
    bool gammaGiven = reader::read(in, T + ".gamma0", m_gamma0);
    bool diameterGiven = reader::read(in, T + ".diameter", m_diameter);
    bool areaGiven = reader::read(in, T + ".area", m_area);

    // A library line supplies the mass per length and the hydrodynamic
    // diameter unless they are given; everything else then follows from the
    // derivation below as if the user had given them.
    lineLibrary::properties library{};
    const bool fromLibrary = reader::read(in, T + ".library", m_library);
    if (fromLibrary) {
        if (!reader::read(in, T + ".nominalDiameter", m_nominalDiameter))
            printer::fatalNotFound(T + ".nominalDiameter",
                                   "0.076; % nominal diameter of the line (m)");
        if (m_nominalDiameter > 0.5)
            std::cout << "WARNING: " << T << ".nominalDiameter = " << m_nominalDiameter
                      << " m looks like millimetres: the nominal diameter is in metres "
                         "(0.076 for a 76 mm line)."
                      << std::endl;
        const std::string grade =
            lineLibrary::isChain(m_library) ? reader::read(in, T + ".grade", "R3") : "";
        library = lineLibrary::evaluate(m_library, m_nominalDiameter, grade, T);
        if (!gammaGiven) m_gamma0 = library.gamma0;
        if (!diameterGiven) m_diameter = library.diameter;
        gammaGiven = diameterGiven = true;
    }

    if (!rhoGiven && !gammaGiven)
        massInputError("FATAL ERROR: EITHER rho AND/OR gamma0 MUST BE DEFINED FOR CABLE TYPE",
                       T == "cableType" ? T + " (" + name + ".typeNumber is not given)" : T);
    if (!areaGiven && !diameterGiven) {
        if (!gammaGiven)
            massInputError("FATAL ERROR: ONLY RHO IS FOUND. NEED AT LEAST ONE OF: "
                           "gamma0,diameter,area, FOR CABLE TYPE",
                           T);
        if (!rhoGiven)
            massInputError("FATAL ERROR: ONLY gamma0 IS FOUND. NEED AT LEAST ONE OF: "
                           "rho,diameter,area, FOR CABLE TYPE",
                           T);
    }

    // Every given mass and size must be positive: derived areas, densities and
    // wave speeds divide by them.
    const struct {
        bool given;
        const char* key;
        double value;
    } sizes[] = {{rhoGiven, ".rho", m_rho},
                 {gammaGiven, ".gamma0", m_gamma0},
                 {diameterGiven, ".diameter", m_diameter},
                 {areaGiven, ".area", m_area}};
    for (const auto& size : sizes)
        if (size.given && !(size.value > 0.0))
            printer::fatalBadValue(T + size.key, size.value, "positive");

    // From here on at least one of rho and gamma0, and at least two of
    // rho, gamma0, area and diameter, are known.
    // With both masses known the area follows from them, even when a diameter
    // is given; otherwise from the diameter.
    if (!areaGiven)
        m_area = (rhoGiven && gammaGiven) ? m_gamma0 / m_rho : areaFromDiameter(m_diameter);
    if (!diameterGiven) m_diameter = diameterFromArea(m_area);
    if (!rhoGiven) m_rho = m_gamma0 / m_area;
    if (!gammaGiven) m_gamma0 = m_area * m_rho;

    m_gammaWet = (m_rho - r.settings().m_rhoWater) / m_rho * m_gamma0;
    warnImplausibleDensity(T, name, r.settings().m_rhoWater);

    reader::read(in, T + ".CDn", m_CDn, library.CDn);
    reader::read(in, T + ".CDt", m_CDt, library.CDt);
    m_CDtLinear = reader::read(in, T + ".CDtLinear", 0.0);
    m_CDnLinear = reader::read(in, T + ".CDnLinear", 0.0);
    double CM = 0.0;
    reader::read(in, T + ".CM", CM, library.CMn);
    reader::read(in, T + ".CMn", m_CMn, CM);
    reader::read(in, T + ".CMt", m_CMt, library.CMt);
    const bool MBLGiven = reader::read(in, T + ".MBL", m_MBL, library.MBL);
    if (MBLGiven && !(m_MBL > 0.0)) printer::fatalBadValue(T + ".MBL", m_MBL, "positive [N]");

    const std::pair<const char*, double> coefficients[] = {
        {".CDn", m_CDn}, {".CDt", m_CDt}, {".CDtLinear", m_CDtLinear}, {".CDnLinear", m_CDnLinear},
        {".CMn", m_CMn}, {".CMt", m_CMt}};
    for (const auto& c : coefficients)
        if (!(c.second >= 0.0)) printer::fatalBadValue(T + c.first, c.second, "zero or positive");

    // A library line is a tension-only elastic line unless a law is named.
    const std::string law =
        reader::read(in, T + ".materialModel.type", fromLibrary ? "biLinear" : "");
    m_material = materialFactory::create(r, law, T + ".materialModel", library.EA);

    if (fromLibrary) printLibraryLine(T);
}

void cableType::printLibraryLine(const std::string& prefix) const {
    std::ostringstream out;
    out.precision(4);
    out << "Line type " << prefix << " (" << m_name << "): " << m_library << " of nominal diameter "
        << m_nominalDiameter << " m\n\tmass per length " << m_gamma0 << " kg/m, submerged "
        << m_gammaWet << " kg/m, hydrodynamic diameter " << m_diameter << " m\n\tEA "
        << m_material->m_EA << " N, MBL " << m_MBL << " N, CDn " << m_CDn << ", CDt " << m_CDt
        << ", CMn " << m_CMn << ", CMt " << m_CMt;
    std::cout << out.str() << std::endl;
}

cableType::~cableType() = default;

void cableType::warnImplausibleDensity(const std::string& type, const std::string& line,
                                       double water) const {
    // Mooring lines are denser than water and lighter than 20 times it; a value
    // outside is most often a unit slip (a diameter in mm, a mass in t/m).
    if (m_rho >= water && m_rho <= 20.0 * water) return;
    std::cout << "WARNING: The line type " << type << " of " << line << " has the density " << m_rho
              << " kg/m^3, " << (m_rho < water ? "lighter than" : "more than 20 times")
              << " the water (" << water << " kg/m^3): check the units of " << type
              << ".diameter (m), .area (m^2), .gamma0 (kg/m) and .rho (kg/m^3)." << std::endl;
}
